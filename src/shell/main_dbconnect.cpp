#include "shell/main_dbconnect.h"

#include <QApplication>
#include <QPointer>

#include "common/db/session.h"
#include "common/error.h"
#include "common/services.h"
#include "shell/tool_window.h"

namespace sirol::shell {

namespace {
ToolHost* g_host = nullptr;
}  // namespace

void setToolHost(ToolHost* host) { g_host = host; }
ToolHost* toolHost() { return g_host; }

QString caption_prefix(Tool tool)
{
    return QString::fromLatin1(tool_info(tool).caption_prefix);
}

QString logon_text(const LoginFields& f)
{
    QString s = f.user + QLatin1Char('/') + f.password;
    if (!f.service.isEmpty()) s += QLatin1Char('@') + f.service;
    return s;
}

bool connect_tool(Tool tool, const LoginFields& f, const std::function<void()>& hideDialog)
{
    auto& st = state();
    Session& session = st.session(tool);
    // Messages stand over the login dialog while it is up.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent && g_host) parent = g_host->dialogParent();

    // New session objects replace the old ones before anything can fail.
    session.conn = std::make_unique<db::Connection>();
    session.rs = std::make_unique<db::Recordset>();
    if (tool == Tool::Monitor) st.ado_cmd = std::make_unique<db::Command>();

    try {
        session.conn->open(f.service, f.user, f.password);
    } catch (const std::exception& e) {
        messages().show(parent, describe(e));
        return false;
    }

    ToolWindow* window = nullptr;
    bool created = false;
    try {
        if (hideDialog) hideDialog();
        if (tool == Tool::Index) st.index_user = ucase(f.user);
        if (tool == Tool::Backup) st.backup_user = ucase(f.user);
        if (tool == Tool::Recovery) st.recovery_user = ucase(f.user);
        st.conn_label = ucase(f.user) + QLatin1Char('@') + ucase(f.service);

        window = g_host ? g_host->loadedWindow(tool) : nullptr;
        const QString caption = caption_prefix(tool) + st.conn_label;
        if (window) {
            window->setWindowTitle(caption);
        } else {
            window = createToolWindow(tool);
            if (!window)
                throw db::DbError(QStringLiteral("This tool is not available."));
            created = true;
            window->setWindowTitle(caption);
            if (g_host) g_host->adoptWindow(window);
            window->load();
        }

        if (tool == Tool::Backup) {
            st.backup_userid = logon_text(f);
            st.backup_service = ucase(f.service);
        } else if (tool == Tool::Recovery) {
            st.recovery_userid = logon_text(f);
            st.recovery_service = ucase(f.service);
        }

        QPointer<ToolWindow> shown(window);
        if (g_host) g_host->showWindow(window);
        // A window that closed itself on its first activation leaves its
        // tool not open.
        if (!shown || shown->isUnloaded()) return false;
        st.not_open(tool) = false;
        return true;
    } catch (const std::exception& e) {
        // A window whose opening work failed does not stay behind half
        // built: it goes, and the next login for the tool starts afresh.
        if (created) {
            window->discardFailedLoad();
            if (g_host) g_host->discardWindow(window);
            else delete window;
        }
        messages().show(parent, describe(e));
        return false;
    }
}

}  // namespace sirol::shell
