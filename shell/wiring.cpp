/*
 * Runs the plugIn function of eleven subsystems one after another in a fixed order; a subsystem
 * added to the program needs both its plugin header included here and its own call in wire().
 */
#include "shell/wiring.h"

#include "browser/plugin.h"
#include "competition/plugin.h"
#include "imports/plugin.h"
#include "documents/plugin.h"
#include "printjob/plugin.h"
#include "ranking/plugin.h"
#include "records/plugin.h"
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
    kz::records::plugIn();
    kz::imports::plugIn();
    kz::documents::plugIn();
    kz::printjob::plugIn();
}

}  // namespace kz::shell
