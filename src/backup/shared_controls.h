#pragma once

// The controls the backup and recovery windows have alike: the row above the
// frames and the utility options below the line. Each window holds them as
// its own members; window_controls.h builds them.

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace sirol::backup::controls {

// Heading and mode buttons, the file box with its browse button, the Start button.
struct TopRow {
    QRadioButton *op_choice_exp = nullptr, *op_choice_sql = nullptr, *op_choice_sam = nullptr;
    QLineEdit* txt_exp_file = nullptr;
    QToolButton* cmd_exp_file = nullptr;
    QPushButton* cmd_start = nullptr;
};

// Buffer, Log with its file box and browse button, Feedback.
struct UtilityRows {
    QCheckBox* op_exp_buffer = nullptr;
    QLineEdit* txt_op_exp_buffer = nullptr;
    QCheckBox* op_exp_log = nullptr;
    QLineEdit* txt_op_exp_log = nullptr;
    QToolButton* cmd_op_exp_log = nullptr;
    QCheckBox* op_exp_feedback = nullptr;
    QLineEdit* txt_op_exp_feedback = nullptr;
};

}  // namespace sirol::backup::controls
