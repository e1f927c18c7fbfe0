#pragma once
// Set-up of the framework's process-wide services.

namespace ulra {

// Points the report hooks (ulra/report_hooks.h) at the log manager and the
// assertion helper, and installs the log callback table. Called once, first
// thing, by the program's entry and by the test main. Idempotent.
void install_framework_hooks();

}  // namespace ulra
