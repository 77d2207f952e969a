#include "shell/frmlogin.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>

#include "common/fonts.h"
#include "common/services.h"
#include "common/twips.h"
#include "platform/oracle_home.h"
#include "platform/settings.h"
#include "platform/web.h"
#include "shell/enter_key.h"
#include "shell/frmmain.h"
#include "shell/login/menchex.h"
#include "shell/login/service_names.h"
#include "shell/shared_state.h"
#include "shell/toolbar_style.h"

namespace sirol::shell {

namespace {

const QString kSection = QStringLiteral("frmLogin");
QPointer<frmLogin> g_dialog;
bool g_showing = false;
bool g_pending = false;

QLabel* fieldLabel(QWidget* parent, int index, const QString& text, const QRect& r)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("lblLabels_%1").arg(index));
    l->setGeometry(r);
    l->setFont(koreanFont(8.25, true));
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

void setTextColour(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

QPixmap loginPicture(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF drum(size.width() * 0.15, size.height() * 0.12, size.width() * 0.4, size.height() * 0.76);
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(QColor(225, 230, 240));
    p.drawRect(drum.adjusted(0, drum.height() * 0.1, 0, -drum.height() * 0.1));
    for (double y : {0.0, 0.4, 0.8})
        p.drawEllipse(QRectF(drum.left(), drum.top() + drum.height() * y, drum.width(), drum.height() * 0.2));
    return pm;
}

// Shows each character of a password box as "*".
class StarPasswordStyle : public QProxyStyle {
public:
    StarPasswordStyle(QStyle* base, QObject* owner) : QProxyStyle(base->name()) { setParent(owner); }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

QString site_text()
{
    // The address without its scheme fits the label's place.
    const QUrl url(web_address());
    const QString host = url.host();
    return host.isEmpty() ? web_address() : host + (url.path() == QLatin1String("/") ? QString() : url.path());
}

frmLogin::frmLogin(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Oracle DBMS Login"));
    setAccessibleName(windowTitle());
    setFixedSize(twipsToPixels(6450), twipsToPixels(4095));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFont(koreanFont(9, true));

    msh_history = new QTableWidget(2, 4, this);
    msh_history->setObjectName(QStringLiteral("msh_history"));
    msh_history->setAccessibleName(QStringLiteral("Login history"));
    msh_history->setGeometry(twipsRect(120, 120, 3735, 3855));
    msh_history->verticalHeader()->hide();
    msh_history->setHorizontalHeaderLabels({QString(), QStringLiteral("Service Name"), QStringLiteral("User Name"), QString()});
    msh_history->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next control instead of walking its cells.
    msh_history->setTabKeyNavigation(false);
    msh_history->setSelectionMode(QAbstractItemView::SingleSelection);
    msh_history->setSelectionBehavior(QAbstractItemView::SelectRows);
    msh_history->setColumnWidth(0, 1);
    msh_history->setColumnWidth(1, twipsToPixels(1700));
    msh_history->setColumnWidth(2, twipsToPixels(1730));
    msh_history->setColumnWidth(3, 1);
    msh_history->setColumnHidden(3, true);
    msh_history->setColumnHidden(0, true);
    // Drawn as the application's style draws it, without starting painter
    // threads on the dialog's first paint.
    if (QStyle* headerStyle = make_header_style(QApplication::style(), this))
        msh_history->horizontalHeader()->setStyle(headerStyle);
    connect(msh_history, &QTableWidget::cellClicked, this, [this](int row, int) { msh_history_Click(row); });

    lblLabels[0] = fieldLabel(this, 0, QStringLiteral("Service Name :"), twipsRect(4080, 120, 1680, 255));
    txtService = new QComboBox(this);
    txtService->setObjectName(QStringLiteral("txtService"));
    // The face first: set after the edit box and the drop-down list exist, it
    // would be resolved again for each of them.
    txtService->setFont(koreanFont(9, false));
    txtService->setEditable(true);
    txtService->setInsertPolicy(QComboBox::NoInsert);
    // What is typed goes in exactly as typed: no inline completion from the
    // list. A pick from the list still fills the box.
    txtService->setCompleter(nullptr);
    txtService->setGeometry(twipsRect(4080, 360, 2175, 300));
    lblLabels[0]->setBuddy(txtService);

    lblLabels[1] = fieldLabel(this, 1, QStringLiteral("User Name :"), twipsRect(4080, 720, 1560, 255));
    txtUser = new QLineEdit(this);
    txtUser->setObjectName(QStringLiteral("txtUser"));
    txtUser->setGeometry(twipsRect(4080, 960, 2205, 270));
    txtUser->setFont(koreanFont(9, false));
    lblLabels[1]->setBuddy(txtUser);

    lblLabels[2] = fieldLabel(this, 2, QStringLiteral("Password :"), twipsRect(4080, 1320, 1920, 255));
    txtPw = new QLineEdit(this);
    txtPw->setObjectName(QStringLiteral("txtPw"));
    txtPw->setEchoMode(QLineEdit::Password);
    txtPw->setStyle(new StarPasswordStyle(txtPw->style(), this));
    txtPw->setGeometry(twipsRect(4080, 1560, 2205, 270));
    txtPw->setFont(koreanFont(9, false));
    lblLabels[2]->setBuddy(txtPw);
    connect(txtPw, &QLineEdit::returnPressed, this, &frmLogin::cmdOK_Click);

    txtService->setAccessibleName(QStringLiteral("Service Name :"));
    txtUser->setAccessibleName(QStringLiteral("User Name :"));
    txtPw->setAccessibleName(QStringLiteral("Password :"));

    ch_save = new QCheckBox(QStringLiteral("Save Password"), this);
    ch_save->setObjectName(QStringLiteral("ch_save"));
    ch_save->setAccessibleName(QStringLiteral("Save Password"));
    ch_save->setGeometry(twipsRect(4080, 1920, 1815, 240));
    ch_save->setFont(koreanFont(8.25, true));

    auto button = [this](const char* name, const QString& text, const QRect& r) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(text);
        b->setGeometry(r);
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setFont(koreanFont(9, false));
        QPalette p = b->palette();
        p.setColor(QPalette::Button, QColor(0xE0, 0xE0, 0xE0));
        b->setPalette(p);
        return b;
    };
    cmdOK = button("cmdOK", QStringLiteral("OK"), twipsRect(4080, 2160, 1020, 360));
    cmdCancel = button("cmdCancel", QStringLiteral("Cancel"), twipsRect(5400, 2160, 900, 360));
    // Enter presses OK or Cancel only while that button has the focus.
    pressOnEnter(cmdOK);
    pressOnEnter(cmdCancel);
    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);

    Label1_0 = new QLabel(QStringLiteral("Caution : User - DBA Role"), this);
    Label1_0->setObjectName(QStringLiteral("Label1_0"));
    Label1_0->setAccessibleName(Label1_0->text());
    // Fixed room for the self-sizing labels: measuring them here would load
    // fonts during start-up, before the main window is up.
    Label1_0->setGeometry(twipsRect(4080, 2520, 2220, 195 + 60));
    Label1_0->setFont(koreanFont(9.75, false));
    setTextColour(Label1_0, QColor(0x80, 0x80, 0x80));

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setAccessibleName(QStringLiteral("Sirol"));
    image->setGeometry(twipsRect(3960, 2760, 1605, 1050));
    image->setPixmap(loginPicture(image->size()));

    auto* name = new QLabel(QStringLiteral("Sirol"), this);
    name->setObjectName(QStringLiteral("Label2"));
    name->setAccessibleName(QStringLiteral("Sirol"));
    QFont nameFont(QStringLiteral("Lucida Sans Unicode"));
    nameFont.setPointSize(12);
    nameFont.setItalic(true);
    // Its own face in full: not the dialog's bold.
    nameFont.setBold(false);
    name->setFont(nameFont);
    setTextColour(name, QColor(0x80, 0x80, 0x80));
    name->setGeometry(twipsRect(5520, 3480, 690, 300));

    lblLabels[3] = fieldLabel(this, 3, site_text(), twipsRect(4080, 3840, 2400, 165));
    {
        // The address is Latin text; the Korean stand-in font draws no
        // underline at this size, so it takes the system's sans font.
        QFont latin = QApplication::font();
        latin.setPointSizeF(8.25);
        latin.setBold(true);
        lblLabels[3]->setFont(latin);
    }
    setTextColour(lblLabels[3], QColor(0x80, 0x80, 0x80));
    lblLabels[3]->setAccessibleName(web_address());
    for (QLabel* l : lblLabels) {
        l->installEventFilter(this);
        if (l != lblLabels[3]) l->setAccessibleName(l->text());
    }

    setTabOrder(txtUser, txtPw);
    setTabOrder(txtPw, ch_save);
    setTabOrder(ch_save, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    setTabOrder(cmdCancel, txtService);
    setTabOrder(txtService, msh_history);
    setTabOrder(msh_history, txtUser);

    // Not delete-on-close: exec() would then delete the dialog even when it
    // was only hidden by a successful login. Closing discards it instead.
    g_dialog = this;
    Form_Load();
}

frmLogin::~frmLogin()
{
    if (g_dialog == this) g_dialog = nullptr;
}

frmLogin* frmLogin::instance() { return g_dialog.data(); }

frmLogin* frmLogin::load(QWidget* parent)
{
    if (!g_dialog) new frmLogin(parent);
    return g_dialog.data();
}

LoginFields frmLogin::fields() const
{
    return LoginFields{txtService->currentText(), txtUser->text(), txtPw->text()};
}

void frmLogin::Form_Load() { load_service_names(); }

void frmLogin::load_service_names()
{
    txtService->clear();
    const std::optional<QString> path = serviceNameFilePath();
    if (!path) {
        messages().show(parentWidget(), QStringLiteral("Register key is missing or not exist"), QStringLiteral("SIROL"));
        return;
    }
    txtService->addItems(readServiceNames(*path));
    txtService->setCurrentIndex(-1);
}

void frmLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) Form_Activate();
}

void frmLogin::Form_Activate()
{
    txtPw->setFocus();
    QFont site = lblLabels[3]->font();
    site.setUnderline(true);
    lblLabels[3]->setFont(site);
    // The site label and the caution size themselves to their text, so the
    // underline and the descenders show; a caution that stays hidden is not
    // measured (its font would load for nothing).
    const std::optional<Tool> target = tool_from_login_code(state().login_target);
    const bool caution = target && tool_info(*target).needs_dba;
    for (QLabel* l : {lblLabels[3], Label1_0}) {
        if (l == Label1_0 && !caution) continue;
        l->adjustSize();
        // Larger type than the design's keeps its bottom inside the dialog.
        if (l->geometry().bottom() >= height()) l->move(l->x(), height() - l->height() - 1);
    }

    auto& st = settings();
    txtService->setEditText(st.read(kSection, QStringLiteral("service")));
    txtUser->setText(st.read(kSection, QStringLiteral("user")));
    txtPw->setText(decode_saved_password(st.read(kSection, QStringLiteral("pw"))).value_or(QString()));
    Label1_0->setVisible(caution);
    if (st.read(kSection, QStringLiteral("check")) != QLatin1String("0")) {
        ch_save->setChecked(true);
    } else {
        ch_save->setChecked(false);
        txtPw->clear();
    }
    load_history();
}

void frmLogin::load_history()
{
    history_ = loadHistory();
    history_rows_ = std::max(2, static_cast<int>(history_.size()) + 1);
    msh_history->clearContents();
    msh_history->setRowCount(history_rows_ - 1);
    for (int i = 0; i < history_.size(); ++i) {
        const HistoryEntry& e = history_[i];
        auto* service = new QTableWidgetItem(e.service);
        auto* user = new QTableWidgetItem(e.user);
        // The saved password stays out of every cell text, so it is never
        // shown or read out; the row keeps it as data.
        auto* pw = new QTableWidgetItem;
        pw->setData(Qt::UserRole, e.password);
        msh_history->setItem(i, 1, service);
        msh_history->setItem(i, 2, user);
        msh_history->setItem(i, 3, pw);
    }
}

void frmLogin::msh_history_Click(int row)
{
    if (row < 0 || row >= history_.size()) {
        // The empty row of an empty list fills empty fields.
        if (history_.isEmpty() && row == 0) {
            txtService->setEditText(QString());
            txtUser->clear();
            txtPw->clear();
            txtPw->setFocus();
        }
        return;
    }
    const HistoryEntry& e = history_[row];
    txtService->setEditText(e.service);
    txtUser->setText(e.user);
    txtPw->setText(e.password);
    const QColor marked(255, 224, 192);
    const QBrush normal = palette().brush(QPalette::Base);
    for (int r = 0; r < history_rows_ - 1; ++r)
        for (int c : {1, 2})
            if (QTableWidgetItem* item = msh_history->item(r, c))
                item->setBackground(r == row ? QBrush(marked) : normal);
    txtPw->setFocus();
}

void frmLogin::cmdOK_Click()
{
    if (txtUser->text().isEmpty()) {
        messages().show(this, QStringLiteral("User Name 값을 입력해주세요 !"));
        txtUser->setFocus();
        return;
    }
    if (txtPw->text().isEmpty()) {
        messages().show(this, QStringLiteral("Password 값을 입력해주세요 !"));
        txtPw->setFocus();
        return;
    }
    const LoginFields f = fields();
    const bool save = ch_save->isChecked();
    auto& st = settings();
    st.save(kSection, QStringLiteral("service"), ucase(f.service));
    st.save(kSection, QStringLiteral("user"), ucase(f.user));
    // Passwords keep their case: servers compare them with case.
    st.save(kSection, QStringLiteral("pw"), save ? encode_saved_password(f.password) : QString());
    st.save(kSection, QStringLiteral("check"), save ? QStringLiteral("1") : QStringLiteral("0"));

    // A history file that cannot be written does not stand in the way of
    // the login.
    rewriteHistory(history_, HistoryLogin{f.service, f.user, f.password, save});

    const std::optional<Tool> tool = tool_from_login_code(state().login_target);
    if (!tool) return;
    QPointer<frmLogin> self(this);
    connect_tool(*tool, f, [self] {
        if (self) self->hide();
    });
}

void frmLogin::cmdCancel_Click() { close(); }

void frmLogin::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QDialog::closeEvent(event);
    if (g_dialog == this) g_dialog = nullptr;
    deleteLater();
}

void frmLogin::Form_Unload()
{
    // Nothing of a closed dialog survives; the next use loads it afresh.
    txtPw->clear();
    history_.clear();
}

void frmLogin::keyPressEvent(QKeyEvent* event)
{
    // Esc presses OK, not Cancel; Enter presses nothing but in the password box.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        cmdOK_Click();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        for (QLabel* l : lblLabels)
            if (watched == l) {
                lblLabels_Click();
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

void frmLogin::lblLabels_Click() { webOpener().open(web_address()); }

void show_login(QWidget* parent)
{
    if (g_showing) {
        // Qt refuses a second modal showing of a dialog that is up; this one
        // follows when the current showing returns.
        g_pending = true;
        return;
    }
    do {
        g_pending = false;
        frmLogin* dialog = frmLogin::load(parent);
        if (!dialog) return;
        g_showing = true;
        dialog->exec();
        g_showing = false;
    } while (g_pending);
}

LoginFields current_login()
{
    frmLogin* d = frmLogin::instance();
    return d ? d->fields() : LoginFields{};
}

}  // namespace sirol::shell
