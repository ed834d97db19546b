// The admin-code handlers of the firmware model, one family per file.
#include "sim/fw_array.h"
#include "sim/fw_vd.h"
#include "sim/sim_fw.h"

// Each row pairs one file's table of handler rows with that table's length, so a new family of
// admin codes takes one row here; fw_scsi_rows, for one, holds the single row that maps 0x51e to
// the SCSI pass-through, so its length is 1.
const fw_family fw_families[] = {
    {fw_pd_rows, fw_pd_rows_num},
    {fw_ctrl_reports_rows, fw_ctrl_reports_rows_num},
    {fw_ctrl_rows, fw_ctrl_rows_num},
    {fw_vd_rows, fw_vd_rows_num},
    {fw_vd_set_rows, fw_vd_set_rows_num},
    {fw_rg_rows, fw_rg_rows_num},
    {fw_drive_rows, fw_drive_rows_num},
    {fw_scap_rows, fw_scap_rows_num},
    {fw_ctrl_lists_rows, fw_ctrl_lists_rows_num},
    {fw_ctrl_state_rows, fw_ctrl_state_rows_num},
    {fw_ctrl_simple_rows, fw_ctrl_simple_rows_num},
    {fw_ctrl_multi_rows, fw_ctrl_multi_rows_num},
    {fw_ctrl_task_rows, fw_ctrl_task_rows_num},
    {fw_ctrl_repair_rows, fw_ctrl_repair_rows_num},
    {fw_pd_task_rows, fw_pd_task_rows_num},
    {fw_pd_counter_rows, fw_pd_counter_rows_num},
    {fw_pd_bst_rows, fw_pd_bst_rows_num},
    {fw_scsi_rows, fw_scsi_rows_num},
    {fw_smart_rows, fw_smart_rows_num},
    {fw_ctrl_fw_rows, fw_ctrl_fw_rows_num},
    {fw_drive_fw_rows, fw_drive_fw_rows_num},
    {fw_files_rows, fw_files_rows_num},
};
// Computed from the array's size, so the count follows any row added or removed above without
// being edited by hand.
const size_t fw_family_num = sizeof(fw_families) / sizeof(fw_families[0]);
