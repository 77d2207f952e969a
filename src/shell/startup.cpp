#include "shell/startup.h"

#include <QLabel>

#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/shared_state.h"

namespace sirol::shell {

frmMain* Main()
{
    auto& s = state();
    s.not_open(Tool::Plan) = true;
    init_window_flags();
    s.login_target = login_tool_code(Tool::Plan);

    frmLogin::load(nullptr)->Label1_0->hide();

    auto* main_window = new frmMain;
    main_window->setAttribute(Qt::WA_DeleteOnClose);
    main_window->setLoginPrompt([main_window] { show_login(main_window); });
    main_window->show();

    show_login(main_window);
    return main_window;
}

}  // namespace sirol::shell
