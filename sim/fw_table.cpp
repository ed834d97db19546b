// The admin-code handlers of the firmware model, one family per file.
#include "sim/fw_vd.h"
#include "sim/sim_fw.h"

const fw_family fw_families[] = {
    {fw_pd_rows, fw_pd_rows_num},
    {fw_ctrl_reports_rows, fw_ctrl_reports_rows_num},
    {fw_ctrl_rows, fw_ctrl_rows_num},
    {fw_vd_rows, fw_vd_rows_num},
    {fw_drive_rows, fw_drive_rows_num},
    {fw_files_rows, fw_files_rows_num},
};
const size_t fw_family_num = sizeof(fw_families) / sizeof(fw_families[0]);
