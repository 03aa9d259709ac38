#pragma once

namespace kz::printjob {

// Registers the print job tasks.
void plugIn();

}  // namespace kz::printjob
