/*
 * Declares the converter tab: its value field, unit combos and result label are reachable through
 * getters, and the public slot convert rewrites the label from the other three.
 */
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace ui {

// The quick unit converter over the fixed reference tables.
class ConversionRefTab : public QWidget {
    Q_OBJECT
public:
    explicit ConversionRefTab(QWidget* parent = nullptr);

    QLineEdit* value_field() const { return m_value; }
    QComboBox* from_combo() const { return m_from; }
    QComboBox* to_combo() const { return m_to; }
    QLabel* result_label() const { return m_result; }

public Q_SLOTS:
    void convert();

private:
    QLineEdit* m_value = nullptr;
    QComboBox* m_from = nullptr;
    QComboBox* m_to = nullptr;
    QLabel* m_result = nullptr;
};

} // namespace ui
