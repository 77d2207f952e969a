// Enter on a focused push button presses it, as the keyboard user expects.
#pragma once

class QAbstractButton;

namespace sirol::shell {

// Enter or Return pressed while the button has the focus clicks it. The
// button need not be a dialog's default, so Enter elsewhere stays free.
void pressOnEnter(QAbstractButton* button);

}  // namespace sirol::shell
