#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QPushButton;

namespace ui {

// Raising the revision makes every installation ask for acceptance again at its next start.
inline const QString DISCLAIMER_REVISION = QStringLiteral("1");
extern const QString DISCLAIMER_BODY;
extern const QStringList DISCLAIMER_ACKNOWLEDGEMENTS;

// The disclaimer: in acceptance mode it must be agreed to through four
// acknowledgements; read-only it just shows the text. It stores nothing.
class DisclaimerDialog : public QDialog {
    Q_OBJECT
public:
    explicit DisclaimerDialog(QWidget* parent = nullptr, bool require_acceptance = false);

    bool requires_acceptance() const { return m_require_acceptance; }
    const QList<QCheckBox*>& acknowledgements() const { return m_checks; }
    QPushButton* continue_button() const { return m_continue; }

private Q_SLOTS:
    void _update_continue_button();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_require_acceptance = false;
    QList<QCheckBox*> m_checks;
    QPushButton* m_continue = nullptr;
};

} // namespace ui
