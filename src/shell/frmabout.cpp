#include "shell/frmabout.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "common/twips.h"
#include "platform/web.h"
#include "shell/frmlogin.h"
#include "shell/enter_key.h"
#include "shell/frmmain.h"
#include "shell/version.h"

namespace sirol::shell {

namespace {
QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAccessibleName(text);
    l->setGeometry(twipsRect(left, top, width, height));
    return l;
}
}  // namespace

frmabout::frmabout(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmabout"));
    setWindowTitle(QStringLiteral("Sirol Version %1").arg(QLatin1String(kVersion)));
    setAccessibleName(windowTitle());
    setFixedSize(twipsToPixels(6000), twipsToPixels(2445));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    auto* title = label(this, "lblTitle", QStringLiteral("Sirol %1").arg(QLatin1String(kVersion)), 120, 120, 4000, 600);
    QFont big = title->font();
    big.setPointSizeF(16);
    big.setItalic(true);
    title->setFont(big);
    label(this, "Label1_0", QStringLiteral("Written by the Sirol project."), 120, 840, 2895, 255);
    auto* contact = label(this, "Label3_0", QStringLiteral("Questions and reports: through the web site below."),
                          120, 1200, 3120, 180);
    contact->adjustSize();
    label(this, "Label1_1", QStringLiteral("Rights held by the Sirol project."), 120, 1560, 4095, 255);
    lblLabels3_ = label(this, "lblLabels_3", site_text(), 120, 1920, 1935, 165);
    QFont site = lblLabels3_->font();
    site.setPointSizeF(8.25);
    site.setUnderline(true);
    lblLabels3_->setFont(site);
    lblLabels3_->adjustSize();
    lblLabels3_->setCursor(Qt::PointingHandCursor);
    lblLabels3_->installEventFilter(this);

    cmdok_ = new QPushButton(QStringLiteral("O K"), this);
    cmdok_->setObjectName(QStringLiteral("cmdok"));
    cmdok_->setAccessibleName(QStringLiteral("O K"));
    cmdok_->setGeometry(twipsRect(5040, 2040, 735, 255));
    cmdok_->setAutoDefault(false);
    cmdok_->setDefault(false);
    pressOnEnter(cmdok_);
    connect(cmdok_, &QPushButton::clicked, this, &frmabout::cmdok_Click);
    cmdok_->setFocus();
}

void frmabout::cmdok_Click() { hide(); }

void frmabout::showEvent(QShowEvent* event)
{
    // Centred on the screen, not on the main window.
    if (QScreen* sc = screen()) move(sc->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
    closedByBox_ = false;
    cmdok_->setFocus();
}

void frmabout::paintEvent(QPaintEvent* event)
{
    // The background picture: a band of grey and a faded database drum,
    // behind the transparent labels.
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, width(), 0);
    band.setColorAt(0, QColor(232, 236, 244));
    band.setColorAt(1, Qt::white);
    p.fillRect(QRect(0, 0, width(), twipsToPixels(720)), band);
    const QRectF drum(width() * 0.83, height() * 0.08, width() * 0.12, height() * 0.42);
    p.setPen(QPen(QColor(205, 210, 222), 1.5));
    p.setBrush(QColor(240, 243, 248));
    p.drawRect(drum.adjusted(0, drum.height() * 0.1, 0, -drum.height() * 0.1));
    for (double y : {0.0, 0.4, 0.8})
        p.drawEllipse(QRectF(drum.left(), drum.top() + drum.height() * y, drum.width(), drum.height() * 0.2));
}

void frmabout::closeEvent(QCloseEvent* event)
{
    closedByBox_ = true;
    QDialog::closeEvent(event);
}

void frmabout::lblLabels_Click() { webOpener().open(web_address()); }

bool frmabout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblLabels3_ && event->type() == QEvent::MouseButtonRelease) {
        lblLabels_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmabout::keyPressEvent(QKeyEvent* event)
{
    // Esc does nothing here; Enter reaches "O K" through the focus.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace sirol::shell
