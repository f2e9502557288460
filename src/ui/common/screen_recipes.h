#pragma once

class QObject;

// Which of the common recipes a screen has used. Each recipe marks the screen
// (or the part of it it worked on, such as its scroll area) as it runs, so a
// test can walk every screen and see that none does these chores its own way.
namespace ui {

enum class Recipe {
    ScrollKeeper = 1, // kept a scroll position across a refresh (scroll_keeper.h)
    RefreshHold = 2,  // asked whether its refresh must wait for a dialog (refresh_hold.h)
    ReadMemo = 4,     // read through a memo of the store and the day (read_memo.h)
};

// Called by the recipes: `part` (a screen, or a widget of one) has used `recipe`.
void note_recipe_use(QObject* part, Recipe recipe);

// True when the screen or any object below it has used the recipe.
bool uses_recipe(const QObject* screen, Recipe recipe);

} // namespace ui
