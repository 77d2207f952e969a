#include "shell/standin_window.h"

#include <QLabel>
#include <QVBoxLayout>

namespace sirol::shell {

StandInWindow::StandInWindow(Tool tool, const QString& windowName, const QString& designCaption)
    : ToolWindow(tool, designCaption)
{
    setObjectName(windowName);
    auto* label = new QLabel(designCaption, this);
    label->setObjectName(QStringLiteral("lblStandIn"));
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(designCaption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

}  // namespace sirol::shell
