/*
 * Keeps a set of bits in a dynamic property of each marked object; a query tests the screen itself
 * first, then everything below it.
 */
#include "ui/common/screen_recipes.h"

#include <QObject>
#include <QVariant>

#include <algorithm>

namespace ui {

namespace {
// A dynamic property: it goes with the object, whatever deletes it.
constexpr const char* USED = "tvx_recipes_used";

// An unset property reads as an invalid QVariant, whose toInt() is 0: nothing used yet.
bool marked(const QObject* object, Recipe recipe) {
    return (object->property(USED).toInt() & static_cast<int>(recipe)) != 0;
}
} // namespace

void note_recipe_use(QObject* part, Recipe recipe) {
    // OR keeps the earlier marks: 1, then 4, gives 5.
    if (part && !marked(part, recipe))
        part->setProperty(USED, part->property(USED).toInt() | static_cast<int>(recipe));
}

bool uses_recipe(const QObject* screen, Recipe recipe) {
    if (!screen)
        return false;
    if (marked(screen, recipe))
        return true;
    const QList<QObject*> parts = screen->findChildren<QObject*>();
    return std::any_of(parts.cbegin(), parts.cend(), [recipe](const QObject* part) { return marked(part, recipe); });
}

} // namespace ui
