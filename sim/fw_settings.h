// The controller's settings as the settings handlers keep them: a value in
// force lives in the controller's "settings" object under its name, one the
// controller takes at its next start in "pending" ("corvexsim reboot" moves
// pending values into settings). Without a key the model's default holds.
#ifndef CORVEX_SIM_FW_SETTINGS_H
#define CORVEX_SIM_FW_SETTINGS_H

#include <stdint.h>

#include "sim/fw_util.h"

// The value in force, and the one the controller takes at its next start.
int64_t fw_setting(const fw_ctx *ctx, const char *key, int64_t dflt);
int64_t fw_setting_next(const fw_ctx *ctx, const char *key, int64_t dflt);
// Keeps a value set now, or for the next start.
void fw_setting_keep(fw_ctx *ctx, const char *key, int64_t v, bool at_restart);

// Whether key names one of the simple settings (sim/fw_ctrl_settings.cpp).
bool fw_is_simple_setting(const char *key);

#endif
