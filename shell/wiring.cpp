#include "shell/wiring.h"

#include "browser/plugin.h"
#include "competition/plugin.h"
#include "printjob/plugin.h"
#include "ranking/plugin.h"
#include "registration/plugin.h"
#include "schedule/plugin.h"
#include "settings/plugin.h"
#include "wizard/plugin.h"

namespace kz::shell {

void wire()
{
    kz::registration::plugIn();
    kz::schedule::plugIn();
    kz::competition::plugIn();
    kz::ranking::plugIn();
    kz::browser::plugIn();
    kz::settings::plugIn();
    kz::wizard::plugIn();
    kz::printjob::plugIn();
}

}  // namespace kz::shell
