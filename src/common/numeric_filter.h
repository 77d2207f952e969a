#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace sirol {

enum class KeyAction { Accept, Discard, Pass };

// "0" to "9" alone.
bool isDigitKey(const QString& text);
// True when every character is a digit (an empty text too).
bool isDigitText(const QString& text);
// What a digits-only box does with a key press: digits go in; Backspace and
// any other printable character are discarded (with a beep); keys without
// text and control keys (arrows, Tab, Enter, Escape, Delete, shortcuts) pass.
KeyAction numericKeyAction(int key, const QString& text);

// Makes the widget take only digits. Pastes and drops that hold anything
// else are refused, and input methods are switched off for it.
void installNumericFilter(QWidget* widget);

class NumericFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace sirol
