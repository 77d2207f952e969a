#pragma once

// Small makers of the two windows' controls, placed in twips and named.

#include <functional>

#include <QCheckBox>
#include <QPushButton>
#include <QComboBox>
#include <QTextEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

#include "backup/shared_controls.h"
#include "backup/window_parts.h"
#include "common/numeric_filter.h"

namespace sirol::backup::controls {

inline QLabel* label(QWidget* parent, const QString& text, double x, double y, double w, double h = 255)
{
    auto* l = new QLabel(text, parent);
    place(l, x, y, w, h);
    return l;
}

inline QCheckBox* check(QWidget* parent, const char* name, const QString& caption, bool ticked, double x, double y, double w = 1600)
{
    auto* c = named(new QCheckBox(caption, parent), QLatin1String(name), caption);
    c->setChecked(ticked);
    place(c, x, y, w, 285);
    return c;
}

inline QRadioButton* option(QWidget* parent, const char* name, const QString& caption, double x, double y, double w = 1600)
{
    auto* r = named(new QRadioButton(caption, parent), QLatin1String(name), caption);
    place(r, x, y, w, 285);
    return r;
}

// A digits box after its switch, with its unit label.
inline QLineEdit* digits(QWidget* parent, const char* name, const QString& accessible, const QString& text, const QString& unit,
                  double x, double y)
{
    auto* box = named(new QLineEdit(text, parent), QLatin1String(name), accessible);
    box->setAlignment(Qt::AlignRight);
    installNumericFilter(box);
    place(box, x, y, 900, 285);
    if (!unit.isEmpty()) label(parent, unit, x + 960, y + 30, 600);
    return box;
}

inline QToolButton* browse(QWidget* parent, const char* name, const QString& accessible, double x, double y)
{
    auto* b = named(new QToolButton(parent), QLatin1String(name), accessible);
    b->setIcon(b->style()->standardIcon(QStyle::SP_DirOpenIcon));
    place(b, x, y, 360, 300);
    return b;
}

inline QGroupBox* frame(QWidget* parent, const char* name, const QString& caption, double x, double y, double w, double h)
{
    auto* g = named(new QGroupBox(caption, parent), QLatin1String(name), caption);
    place(g, x, y, w, h);
    return g;
}

inline QListWidget* list(QWidget* parent, const char* name, const QString& accessible, bool multi, double x, double y, double w,
                  double h)
{
    auto* l = named(new QListWidget(parent), QLatin1String(name), accessible);
    l->setSelectionMode(multi ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    place(l, x, y, w, h);
    return l;
}

inline void toggle(QCheckBox* box, const std::function<void(bool)>& apply)
{
    QObject::connect(box, &QCheckBox::toggled, box, apply);
    apply(box->isChecked());
}

// An editable combo after its label; typed text is taken as typed, and
// leaving the box with a name that is in the list is no pick from it.
inline QComboBox* combo(QWidget* parent, const char* name, const QString& caption, double labelWidth, double x, double y,
                        double w)
{
    auto* l = label(parent, caption, 240, y + 40, labelWidth);
    auto* c = named(new QComboBox(parent), QLatin1String(name), caption);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    QObject::disconnect(c->lineEdit(), SIGNAL(editingFinished()), c, SLOT(_q_editingFinished()));
    l->setBuddy(c);
    place(c, x, y, w, 315);
    return c;
}

// The read-only log box at its design place.
inline QTextEdit* logBox(QWidget* parent)
{
    auto* t = named(new QTextEdit(parent), QStringLiteral("txt_log"), QStringLiteral("Log"));
    t->setReadOnly(true);
    t->setAcceptRichText(false);
    applyFont(t, FontRole::Log);
    place(t, 6600, 120, 6000, 9000);
    return t;
}

// The row above the frames: heading and mode buttons, the file box with its
// browse button, the Start button.
inline TopRow topRow(QWidget* w, const QString& heading, const QString& utility, const QString& fileCaption,
                     const QString& browseName, const QString& startCaption)
{
    TopRow r{};
    applyFont(label(w, heading, 240, 150, 1500, 285), FontRole::Heading);
    r.op_choice_exp = option(w, "op_choice_exp", utility, 1800, 120, 800);
    r.op_choice_sql = option(w, "op_choice_sql", QStringLiteral("sql script"), 2600, 120, 1300);
    r.op_choice_sam = option(w, "op_choice_sam", QStringLiteral("sam file"), 3900, 120, 1100);
    for (QWidget* b : {static_cast<QWidget*>(r.op_choice_exp), static_cast<QWidget*>(r.op_choice_sql), static_cast<QWidget*>(r.op_choice_sam)})
        applyFont(b, FontRole::Heading);
    auto* fileLabel = label(w, fileCaption, 240, 560, 1100);
    r.txt_exp_file = named(new QLineEdit(w), QStringLiteral("txt_exp_file"), fileCaption);
    r.txt_exp_file->setReadOnly(true);
    fileLabel->setBuddy(r.txt_exp_file);
    place(r.txt_exp_file, 1400, 520, 4600, 300);
    r.cmd_exp_file = browse(w, "cmd_exp_file", browseName, 6060, 520);
    r.cmd_start = named(new QPushButton(startCaption, w), QStringLiteral("cmd_start"), startCaption);
    applyFont(r.cmd_start, FontRole::Heading);
    place(r.cmd_start, 5000, 80, 1500, 380);
    return r;
}

// The utility options both windows have below the line: Buffer, Log with its
// file box and browse button, Feedback; each switch wired to its companions.
inline UtilityRows utilityRows(QGroupBox* options)
{
    UtilityRows r{};
    auto* line = new QFrame(options);
    line->setFrameShape(QFrame::HLine);
    place(line, 120, 1560, 3600, 30);
    r.op_exp_buffer = check(options, "op_exp_buffer", QStringLiteral("Buffer"), false, 240, 1700, 1100);
    r.txt_op_exp_buffer = digits(options, "txt_op_exp_buffer", QStringLiteral("Buffer"), QStringLiteral("4096"), QStringLiteral("Bytes"),
                         1400, 1700);
    r.op_exp_log = check(options, "op_exp_log", QStringLiteral("Log"), false, 240, 2080, 1100);
    r.txt_op_exp_log = named(new QLineEdit(options), QStringLiteral("txt_op_exp_log"), QStringLiteral("Log"));
    r.txt_op_exp_log->setReadOnly(true);
    place(r.txt_op_exp_log, 1400, 2080, 1900, 285);
    r.cmd_op_exp_log = browse(options, "cmd_op_exp_log", QStringLiteral("Choose the log file"), 3340, 2070);
    r.op_exp_feedback = check(options, "op_exp_feedback", QStringLiteral("Feedback"), false, 240, 2460, 1100);
    r.txt_op_exp_feedback = digits(options, "txt_op_exp_feedback", QStringLiteral("Feedback"), QStringLiteral("100"),
                           QStringLiteral("Rows"), 1400, 2460);
    QLineEdit* bufferBox = r.txt_op_exp_buffer;
    QLineEdit* feedbackBox = r.txt_op_exp_feedback;
    QLineEdit* logBox = r.txt_op_exp_log;
    QToolButton* logButton = r.cmd_op_exp_log;
    toggle(r.op_exp_buffer, [bufferBox](bool on) { setSwitched(bufferBox, on); });
    toggle(r.op_exp_feedback, [feedbackBox](bool on) { setSwitched(feedbackBox, on); });
    QObject::connect(r.op_exp_log, &QCheckBox::toggled, r.op_exp_log, [logBox, logButton](bool on) {
        setSwitched(logBox, on);
        logButton->setEnabled(on);
    });
    setLook(logBox, false);  // enabled, in the disabled look
    logButton->setEnabled(false);
    return r;
}

// A mode button's click, and a selection by arrow keys, switch the mode.
inline void connectModes(QObject* context, const TopRow& top, const std::function<void(Mode)>& setMode)
{
    for (auto [button, m] : {std::pair{top.op_choice_exp, Mode::Utility}, std::pair{top.op_choice_sql, Mode::SqlScript},
                             std::pair{top.op_choice_sam, Mode::SamFile}}) {
        QRadioButton* b = button;
        const Mode mode = m;
        QObject::connect(b, &QRadioButton::clicked, context, [b, mode, setMode] {
            if (b->isChecked()) setMode(mode);
        });
        QObject::connect(b, &QRadioButton::toggled, context, [mode, setMode](bool on) {
            if (on) setMode(mode);
        });
    }
}

}  // namespace sirol::backup::controls
