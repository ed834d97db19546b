// Result codes of the tool, the driver and the controller, each with the
// text its status block shows: one row per code, X(name, value, text), in
// the order the texts are searched (the first row of a value wins), then
// N(name, value) for the codes that are named but have no text of their
// own (their status block falls back to the text of their class).
//
// The tool's own codes are -(65536 + n); negative values near zero are the
// driver's and the system's errno values; positive ones are the
// controller's status. Keep the rows and texts as they are: the texts are
// the system's own.
#ifndef CORVEX_BASE_RESULT_H
#define CORVEX_BASE_RESULT_H

#include <stdint.h>

// The tool's own result codes, -(65536 + n).
#define CLI_ERR(n) (-(65536 + (n)))

// clang-format off
#define BASE_RESULTS(X, N) \
  X(CLI_ERR_UNSUPPORTED, CLI_ERR(3), "Unsupported command.") \
  X(CLI_ERR_PARAM_MISSING, CLI_ERR(4), "Invalid command format due to missing command parameters.") \
  X(CLI_ERR_PARAM_MISMATCH, CLI_ERR(5), "Invalid command format due to parameter mismatch.") \
  X(CLI_ERR_DRIVER_ACCESS, CLI_ERR(7), "Command execution error. Failed to access the controller driver.") \
  X(CLI_ERR_OPEN, CLI_ERR(8), "Command execution error. Failed to open the file or device.") \
  X(CLI_ERR_OUT_OF_RANGE, CLI_ERR(9), "Invalid command format due to the parameter value being out of range.") \
  X(CLI_ERR_USER_CANCEL, CLI_ERR(10), "Command execution error. The user canceled the operation.") \
  X(CLI_ERR_RG_OR_DRIVES, CLI_ERR(12), "Invalid command format. Make sure only rg or drives is set.") \
  X(CLI_ERR_DRIVE_NUM, CLI_ERR(13), "Invalid command format due to an incorrect number of drives.") \
  X(CLI_ERR_EXISTS, CLI_ERR(14), "Command execution error. The file or path already exists.") \
  X(CLI_ERR_INDEX_FILE, CLI_ERR(16), "Command execution error due to incorrect content of the index.gz log file.") \
  X(CLI_ERR_OS, CLI_ERR(19), "Internal error of the operating system. Please try again.") \
  X(CLI_ERR_LOG_FILE, CLI_ERR(20), "Command execution error. Invalid log file.") \
  X(CLI_ERR_NO_PARAM, CLI_ERR(21), "Invalid command format. Enter at least one parameter.") \
  X(CLI_ERR_TOO_LONG, CLI_ERR(22), "Invalid command format. Reduce the input length.") \
  X(CLI_ERR_CTRL_NOT_FOUND, CLI_ERR(23), "Command execution error. The controller with the entered ID is not found. Make sure the controller is present.") \
  X(CLI_ERR_FILE_SIZE, CLI_ERR(24), "Command execution error. The specified file size is 0 or too large.") \
  X(CLI_ERR_PARAM_UNSUPPORTED, CLI_ERR(25), "Command execution error. In some cases, the parameter is not supported.") \
  X(CLI_ERR_FILE_TOO_SMALL, CLI_ERR(32), "Command execution error. The specified file size is too small.") \
  X(RES_TIMEOUT, 65535, "Command execution timed out.") \
  X(RES_ETIME, -62, "Command execution timed out.") \
  X(RES_EBUSY, -16, "The controller is being reset or cannot be accessed.") \
  X(RES_ENOMEM, -12, "Driver out of memory.") \
  X(RES_EIO, -5, "Driver bad SGL.") \
  X(RES_EFAULT, -14, "The driver command list is empty.") \
  X(RES_OK, 0, "None") \
  X(ST_INVALID_FIRMWARE_UPGRADE_FILE, 263, "Invalid firmware upgrade file.") \
  X(ST_UNSUPPORTED_COMMAND, 1792, "Unsupported command.") \
  X(ST_INVALID_COMMAND_PARAMETER, 1793, "Invalid command parameter.") \
  X(ST_INVALID_COMMAND_OPERATION, 1794, "Invalid command operation. The device may not support the operation.") \
  X(ST_CONTROLLER_SYSTEM_ABNORMAL, 1795, "The controller system is abnormal.") \
  X(ST_CONTROLLER_SYSTEM_BUSY, 1796, "The controller system is busy. Try again later.") \
  X(ST_CONTROLLER_NOT_READY_YET, 1797, "The controller is not ready yet. Try again later.") \
  X(ST_CONTROLLER_FUNCTION_ENABLED, 1798, "The controller function is enabled.") \
  X(ST_CONTROLLER_FUNCTION_DISABLED, 1799, "The controller function is disabled.") \
  X(ST_COMMAND_EXECUTION_TIMED_OUT, 1817, "Command execution timed out. Please try again.") \
  X(ST_CONTROLLER_SYSTEM_INITIALIZATION_NOT_COMPLETE, 1818, "The controller system initialization is not complete. Run the \"corvexcli cx show error\" command to check the controller status.") \
  X(ST_INVALID_CONTROLLER_ID, 1808, "Invalid controller ID.") \
  X(ST_INVALID_EXPANDER_ID, 1809, "Invalid expander ID.") \
  X(ST_INVALID_ENCLOSURE_ID, 1810, "Invalid enclosure ID.") \
  X(ST_INVALID_SLOT_ID, 1811, "Invalid slot ID.") \
  X(ST_INVALID_PHY_ID, 1812, "Invalid PHY ID.") \
  X(ST_INVALID_RAID_GROUP_ID, 1813, "Invalid RAID group ID.") \
  X(ST_INVALID_VIRTUAL_DRIVE_ID, 1814, "Invalid virtual drive ID.") \
  X(ST_INVALID_PHYSICAL_DRIVE_ID, 1815, "Invalid physical drive ID.") \
  X(ST_CONTROLLER_FIRMWARE_CANNOT_ACTIVATED, 1824, "The controller firmware cannot be activated.") \
  X(ST_DEVICE_NOT_BOOT_DEVICE, 1825, "This device is not a boot device.") \
  X(ST_NO_MATCHED_PF, 1826, "No matched PF.") \
  X(ST_CURRENT_COMMAND_INTERRUPTED_NEW_UPGRADE_COMMAND, 1827, "The current command is interrupted by a new upgrade command.") \
  X(ST_CONTROLLER_HOT_UPGRADED, 1828, "The controller is being hot upgraded. Please wait.") \
  X(ST_TYPE_REPORTED_DEVICE_DOES_NOT_MATCH, 1840, "The type reported by the device does not match the drive type.") \
  X(ST_REPORTED_PF_TYPE_DOES_NOT_MATCH, 1841, "The reported PF type does not match the selected type.") \
  X(ST_DEVICE_ALREADY_EXISTS_REPORTED, 1842, "The device already exists or has been reported.") \
  X(ST_COMMAND_PARAMETER_ABNORMAL, 1843, "The command parameter is abnormal. Check the driver and tool version.") \
  X(ST_CACHE_TSP_RETURNS_ERROR, 1856, "Cache TSP returns an error. Check the hardware.") \
  X(ST_CACHE_FIRMWARE_RETURNS_ERROR, 1857, "Cache firmware returns an error. Check the firmware.") \
  X(ST_CACHE_FLUSH_TIMED_OUT, 1858, "Cache flush timed out.") \
  X(ST_CACHE_FLUSH_FAILED_PINNED_CACHE_GENERATED, 1859, "Cache flush failed, and pinned cache was generated.") \
  X(ST_CACHE_TSP_FLUSH_FAILED, 1860, "Cache TSP flush failed.") \
  X(ST_CACHE_TSP_FLUSH_TIMED_OUT, 1861, "Cache TSP flush timed out.") \
  X(ST_CACHE_TSP_FAILED_EVICT_READ_BUFFER, 1862, "Cache TSP failed to evict the read buffer.") \
  X(ST_CACHE_TSP_FAILED_CLEAR_WRITE_BUFFER, 1863, "Cache TSP failed to clear the write buffer.") \
  X(ST_FAILED_DELETE_SSD_VD_CACHE, 1864, "Failed to delete the SSD VD cache.") \
  X(ST_FAILED_DELETE_HDD_VD_CACHE, 1865, "Failed to delete the HDD VD cache.") \
  X(ST_FAILED_CREATE_SSD_VD_CACHE, 1866, "Failed to create the SSD VD cache.") \
  X(ST_FAILED_GET_WRITE_POLICY_CACHE_MODULE, 1867, "Failed to get the write policy for cache module.") \
  X(ST_FAILED_SET_WRITE_POLICY_CACHE_MODULE, 1868, "Failed to set the write policy for cache module.") \
  X(ST_FAILED_GET_READ_POLICY_CACHE_MODULE, 1869, "Failed to get the read policy for cache module.") \
  X(ST_FAILED_SET_READ_POLICY_CACHE_MODULE, 1870, "Failed to set the read policy for cache module.") \
  X(ST_FAILED_SET_WRITE_POLICY_CACHE_TSP, 1871, "Failed to set the write policy for cache TSP.") \
  X(ST_FAILED_SET_READ_POLICY_CACHE_TSP, 1872, "Failed to set the read policy for cache TSP.") \
  X(ST_CACHE_FAILED_DELIVER_DATA_REQUESTS, 1873, "The cache failed to deliver data requests.") \
  X(ST_VIRTUAL_DRIVE_PINNED_CACHE, 1874, "The virtual drive has pinned cache. Handle pinned cache first.") \
  X(ST_VIRTUAL_DRIVE_DOES_NOT_PINNED_CACHE, 1875, "The virtual drive does not have pinned cache.") \
  X(ST_FAILED_OPERATE_CACHE_MODULE_DURING_VIRTUAL, 1876, "Failed to operate cache module during virtual drive capacity expansion.") \
  X(ST_FAILED_CLEAR_VD_CACHE, 1877, "failed to clear the VD cache") \
  X(ST_SOC_DATA_VERIFICATION_FAILED, 768, "SOC data verification failed.") \
  X(ST_SCMI_NOT_INITIALIZED, 769, "SCMI is not initialized.") \
  X(ST_SCMI_RESPONSE_TIMED_OUT, 770, "SCMI response timed out.") \
  X(ST_INTERNAL_SCMI_PARAMETER_ERROR, 771, "Internal SCMI parameter error.") \
  X(ST_SCMI_FAILED_GET_HARDWARE_LOCK, 806, "SCMI failed to get the hardware lock.") \
  X(ST_SCMI_RESPONSE_VERIFICATION_ERROR_OCCURRED, 772, "An SCMI response verification error occurred.") \
  X(ST_SOC_MODULE_FAILED_CYCLIC_REDUNDANCY_CRC, 773, "The SOC module failed the cyclic redundancy check (CRC).") \
  X(ST_SOC_MODULE_FAILED_GET_CONFIGURATION_DATA, 774, "The SOC module failed to get the configuration data.") \
  X(ST_INVALID_PCIE_PORT_NUMBER, 775, "Invalid PCIe port number.") \
  X(ST_INTERNAL_SGPIO_PARAMETER_ERROR, 776, "Internal SGPIO parameter error.") \
  X(ST_INTERNAL_EFUSE_PARAMETER_ERROR, 777, "Internal EFUSE parameter error.") \
  X(ST_ERROR_OCCURRED_WHEN_GETTING_VERSION_INFORMATION, 778, "An error occurred when getting the version information.") \
  X(ST_INTERNAL_I2C_PARAMETER_ERROR, 779, "Internal I2C parameter error.") \
  X(ST_SMBUS_CHANNEL_ERROR, 780, "SMBUS channel error.") \
  X(ST_I2C_CHANNEL_ERROR, 781, "I2C channel error.") \
  X(ST_DJTAG_MODULE_ERROR, 782, "DJTAG module error.") \
  X(ST_INTERNAL_SFC_PARAMETER_ERROR, 783, "Internal SFC parameter error.") \
  X(ST_SFC_RESPONSE_TIMED_OUT, 784, "SFC response timed out.") \
  X(ST_IMU_ERROR, 785, "IMU error. Try again.") \
  X(ST_FIRMWARE_UPGRADE_SYNCHRONIZATION_BUSY, 786, "Firmware upgrade synchronization is busy. Try again.") \
  X(ST_FIRMWARE_UPGRADE_SYNCHRONIZATION_FAILED, 787, "Firmware upgrade synchronization failed.") \
  X(ST_FAILED_TRANSFER_FIRMWARE_UPGRADE_FILE, 788, "Failed to transfer the firmware upgrade file. Check the upgrade file.") \
  X(ST_FAILED_ACTIVATE_FIRMWARE, 789, "Failed to activate the firmware.") \
  X(ST_FAILED_ACTIVATE_FIRMWARE_RAID_MODULE_BUSY, 790, "Failed to activate the firmware because the RAID module is busy.") \
  X(ST_FAILED_ACTIVATE_FIRMWARE_BACKEND_MODULE_BUSY, 791, "Failed to activate the firmware because the backend module is busy.") \
  X(ST_FAILED_ACTIVATE_FIRMWARE_BP_MODULE_BUSY, 792, "Failed to activate the firmware because the BP module is busy.") \
  X(ST_FAILED_ACTIVATE_FIRMWARE_MCTP_MODULE_BUSY, 793, "Failed to activate the firmware because the MCTP module is busy.") \
  X(ST_FAILED_ACTIVATE_FIRMWARE_SS_MODULE_BUSY, 794, "Failed to activate the firmware because the SS module is busy.") \
  X(ST_FAILED_ACTIVATE_FIRMWARE_CACHE_MODULE_BUSY, 795, "Failed to activate the firmware because the cache module is busy.") \
  X(ST_FAILED_ACTIVATE_FIRMWARE_SERVICES_RAID_MODULE, 796, "Failed to activate the firmware because services on the RAID module could not be stopped.") \
  X(ST_FAILED_ACTIVATE_FIRMWARE_SERVICES_BACKEND_MODULE, 797, "Failed to activate the firmware because services on the backend module could not be stopped.") \
  X(ST_FAILED_ACTIVATE_FIRMWARE_SERVICES_MCTP_MODULE, 798, "Failed to activate the firmware because services on the MCTP module could not be stopped.") \
  X(ST_FAILED_ACTIVATE_FIRMWARE_SERVICES_CFG_MODULE, 805, "Failed to activate the firmware because services on the CFG module could not be stopped.") \
  X(ST_FAILED_ACTIVATE_FIRMWARE_SERVICES_CACHE_MODULE, 813, "Failed to activate the firmware because services on the cache module could not be stopped.") \
  X(ST_FAILED_QUERY_FIRMWARE_ACTIVATION, 807, "Failed to query firmware activation.") \
  X(ST_FIRMWARE_UPGRADE_DRIVER_NOT_PROBED, 808, "The firmware upgrade driver is not probed.") \
  X(ST_INCORRECT_FIRMWARE_UPGRADE_PARAMETERS, 809, "Incorrect firmware upgrade parameters.") \
  X(ST_FAILED_GET_CONTROLLER_LOGS, 799, "Failed to get controller logs.") \
  X(ST_FAILED_GET_LASTWORD_CONTROLLER, 800, "Failed to get the lastword of the controller.") \
  X(ST_FAILED_GET_CONTROLLER_LOG_DICTIONARY, 801, "Failed to get the controller log dictionary.") \
  X(ST_FAILED_GET_DUMP_INFORMATION_CONTROLLER, 802, "Failed to get the dump information of the controller.") \
  X(ST_FAILED_ERASE_DUMP_INFORMATION_CONTROLLER, 803, "Failed to erase the dump information of the controller.") \
  X(ST_FAILED_WRITE_DUMP_INFORMATION, 804, "Failed to write dump information.") \
  X(ST_SPECIFIED_NAND_LOG_DOES_NOT_EXIST, 810, "The specified NAND log does not exist. Set another ID.") \
  X(ST_PHY_BUSY, 1920, "The PHY is busy.") \
  X(ST_SPECIFIED_DRIVE_DOES_NOT_EXIST, 1921, "The specified drive does not exist.") \
  X(ST_SMART_POLLING_PERIOD_MUST_SET_LEAST, 1922, "The SMART polling period must be set to at least 60 seconds.") \
  X(ST_INVALID_COMMAND_OPERATION_1923, 1923, "Invalid command operation. The device may not support the operation.") \
  X(ST_OPERATION_NOT_ALLOWED_CURRENT_DRIVE_STATE, 1924, "This operation is not allowed in the current drive state.") \
  X(ST_INVALID_LED_TYPE, 1925, "Invalid LED type.") \
  X(ST_INVALID_ERASE_STATUS, 1926, "Invalid erase status.") \
  X(ST_FAILED_GET_DRIVE_SERVICE_LIFE, 1927, "Failed to get the drive service life.") \
  X(ST_FAILED_GET_PDCACHE_STATE, 1928, "Failed to get the pdcache state.") \
  X(ST_FAILED_SET_PDCACHE_STATE, 1929, "Failed to set the pdcache state.") \
  X(ST_SEND_SANITIZE_FAILED, 1930, "Send sanitize failed.") \
  X(ST_FAILED_SET_QUEUE_DEPTH, 1931, "Failed to set the queue depth.") \
  X(ST_FAILED_GET_IO_STATUS, 1932, "Failed to get the IO status.") \
  X(ST_FAILED_GET_SMART_INFORMATION, 1933, "Failed to get the SMART information.") \
  X(ST_FAILED_SET_NCQ, 1934, "Failed to set NCQ.") \
  X(ST_FAILED_WAKE_UP_DRIVE, 1935, "Failed to wake up the drive.") \
  X(ST_FAILED_GET_SECURE_ERASE_PROGRESS, 1936, "Failed to get the secure erase progress.") \
  X(ST_ERASE_OPERATION_CANNOT_STOPPED, 1937, "The erase operation cannot be stopped.") \
  X(ST_FAILED_START_SECURE_ERASE, 1938, "Failed to start secure erase.") \
  X(ST_INVALID_SANITIZE_TYPE, 1942, "Invalid sanitize type.") \
  X(ST_DRIVE_NOT_ERASED, 1943, "The drive is not being erased.") \
  X(ST_DRIVE_ERASED, 1945, "The drive is being erased.") \
  X(ST_DRIVE_NOT_ERASED_LAST_ERASE_FAILED, 1944, "The drive is not being erased, last erase failed.") \
  X(ST_DRIVE_DOES_NOT_SUPPORT_PDCACHE_SETTING, 1946, "The drive does not support pdcache, setting failed.") \
  X(ST_INVALID_SLOW_DRIVE_LEVEL_1_THRESHOLD, 1947, "Invalid slow drive level 1 threshold value.") \
  X(ST_INVALID_SLOW_DRIVE_LEVEL_2_THRESHOLD, 1948, "Invalid slow drive level 2 threshold value.") \
  X(ST_INVALID_SLOW_DRIVE_LEVEL_3_THRESHOLD, 1949, "Invalid slow drive level 3 threshold value.") \
  X(ST_INVALID_SLOW_DRIVE_RATIO_VALUE, 1950, "Invalid slow drive ratio value.") \
  X(ST_TIMEOUT_WHILE_WAITING_IO_QUEUE_EMPTY, 1951, "Timeout while waiting for IO queue to empty.") \
  X(ST_FAILED_ACTIVATE_DRIVE, 1940, "Failed to activate the drive.") \
  X(ST_DRIVE_HIBERNATING, 1939, "The drive is hibernating.") \
  X(ST_FAILED_SET_PASSTHROUGH_MODE, 1941, "Failed to set the passthrough mode.") \
  X(ST_RAID_MODULE_ERROR, 1952, "RAID module error.") \
  X(ST_RAID_MODULE_FAILED_WAKE_UP_DRIVE, 1953, "The RAID module failed to wake up the drive.") \
  X(ST_DRIVE_CONFIGURATION_ERASED, 1954, "The drive configuration is being erased.") \
  X(ST_NO_FOREIGN_CONFIGURATION, 1962, "No foreign configuration.") \
  X(ST_FOREIGN_CONFIGURATION_CONFLICT, 1963, "Foreign configuration conflict.") \
  X(ST_NUMBER_DYNAMIC_TASKS_EXCEEDS_LIMIT, 1964, "The number of dynamic tasks exceeds the limit.") \
  X(ST_INCOMPLETE_FOREIGN_CONFIGURATION, 1965, "Incomplete foreign configuration.") \
  X(ST_INVALID_FOREIGN_CONFIGURATION, 1966, "Invalid foreign configuration.") \
  X(ST_IMPORTED_FOREIGN_CONFIGURATION_DOES_NOT_CONTAIN, 1967, "The imported foreign configuration does not contain a virtual drive.") \
  X(ST_CAPACITY_HOT_SPARE_DRIVE_SMALLER_THAN, 1968, "The capacity of the hot spare drive is smaller than the minimum capacity of the member drive.") \
  X(ST_RAID_GROUP_DOES_NOT_SUPPORT_LOCAL, 1969, "The RAID group does not support local hot spare.") \
  X(ST_LOCAL_HOT_SPARE_DOES_NOT_MATCH, 1970, "The local hot spare does not match the RAID group media.") \
  X(ST_SECTOR_TYPE_LOCAL_HOT_SPARE_DRIVE, 1971, "The sector type of the local hot spare drive does not match that of the member drive.") \
  X(ST_LOCAL_HOT_SPARE_DOES_NOT_MATCH_1972, 1972, "The local hot spare does not match the RAID group.") \
  X(ST_DUPLICATE_LOCAL_HOT_SPARE, 1973, "Duplicate local hot spare.") \
  X(ST_NUMBER_LOCAL_HOT_SPARES_EXCEEDS_LIMIT, 1974, "The number of local hot spares exceeds the limit.") \
  X(ST_DRIVE_PRE_FAILED_CANNOT_SET_HOT, 1975, "The drive is pre-failed and cannot be set as a hot spare drive.") \
  X(ST_DRIVE_FAILED_CANNOT_SET_HOT_SPARE, 1976, "The drive has failed and cannot be set as a hot spare drive.") \
  X(ST_NO_DRIVE_FREE_STATE_SELECTED_HOT, 1977, "No drive in Free state is selected as the hot spare drive, or no hot spare drive is selected as the drive in Free state.") \
  X(ST_DRIVE_CANNOT_SET_ONLINE_TYPE_STATE, 1978, "The drive cannot be set to online in this type or state.") \
  X(ST_NUMBER_GLOBAL_HOT_SPARES_EXCEEDS_LIMIT, 1979, "The number of global hot spares exceeds the limit.") \
  X(ST_INVALID_COPYBACK_SWITCH_SETTINGS, 1982, "Invalid copyback switch settings.") \
  X(ST_INVALID_PRECOPY_SWITCH_SETTINGS, 1983, "Invalid precopy switch settings.") \
  X(ST_INVALID_PARAMETER_SETTING_GLOBAL_HOT_SPARE, 1984, "Invalid parameter for setting the global hot spare switch.") \
  X(ST_INVALID_PARAMETER_SETTING_GLOBAL_POWER_SAVING, 1985, "Invalid parameter for setting the global power-saving switch.") \
  X(ST_GLOBAL_POWER_SAVING_DELAY_EXCEEDS_THRESHOLD, 1986, "The global power-saving delay exceeds the threshold.") \
  X(ST_FAILED_WRITE_EQUIPMENT_CONFIGURATION, 1992, "Failed to write the equipment configuration.") \
  X(ST_FAILED_RESTORE_DEFAULT_CONFIGURATION, 1993, "Failed to restore the default configuration.") \
  X(ST_SINGLE_DRIVE_BST_SEARCH_START_LBA, 2002, "In the single-drive BST search, the start LBA exceeds the drive capacity.") \
  X(ST_INVALID_BACKGROUND_TASK_TYPE, 2012, "Invalid background task type.") \
  X(ST_INVALID_BACKGROUND_TASK_RATE, 2013, "Invalid background task rate.") \
  X(ST_FAILED_START_PATROLREAD_PATROLREAD_NOT_SUPPORTED, 2021, "Failed to start the patrolread or the patrolread is not supported.") \
  X(ST_INVALID_PATROLREAD_PERIOD, 2022, "Invalid patrolread period.") \
  X(ST_INVALID_PATROLREAD_RATE, 2023, "Invalid patrolread rate.") \
  X(ST_INVALID_NUMBER_CONCURRENT_DRIVES_PATROLREAD, 2024, "Invalid number of concurrent drives for patrolread.") \
  X(ST_FAILED_QUERY_PATROLREAD_PROGRESS_DRIVE_TYPE, 2025, "Failed to query the patrolread progress because the drive type or state is not supported.") \
  X(ST_FAILED_CREATE_RAID_GROUP_LEVEL_MISMATCH, 2032, "Failed to create the RAID group due to level mismatch.") \
  X(ST_FAILED_CREATE_RAID_GROUP_NUMBER_MEMBER, 2033, "Failed to create the RAID group because the number of member drives is invalid.") \
  X(ST_FAILED_CREATE_RAID_GROUP_NUMBER_RAID, 2034, "Failed to create the RAID group because the number of RAID groups has reached the limit.") \
  X(ST_FAILED_CREATE_RAID_GROUP_RAID_GROUP, 2035, "Failed to create the RAID group because the RAID group name already exists.") \
  X(ST_FAILED_CREATE_RAID_GROUP_CACHE_SWITCH, 2036, "Failed to create the RAID group because the cache switch settings are invalid.") \
  X(ST_FAILED_CREATE_RAID_GROUP_PHYSICAL_TYPES, 2037, "Failed to create the RAID group because the physical types of member drives are incompatible.") \
  X(ST_FAILED_CREATE_RAID_GROUP_MEMBER_DRIVES, 2038, "Failed to create the RAID group because member drives are repeatedly selected.") \
  X(ST_FAILED_CREATE_RAID_GROUP_DRIVE_DOES, 2039, "Failed to create the RAID group because the drive does not belong to the RAID group.") \
  X(ST_FAILED_CREATE_RAID_GROUP_RAID_GROUP_2040, 2040, "Failed to create the RAID group because the RAID group name is too long.") \
  X(ST_FAILED_CREATE_RAID_GROUP_MEMBER_DRIVES_2041, 2041, "Failed to create the RAID group because the member drives status is invalid.") \
  X(ST_FAILED_CONFIGURE_PDCACHE_MEMBER_DRIVES_RAID, 2042, "Failed to configure pdcache for member drives of the RAID group.") \
  X(ST_CAPACITY_MEMBER_DRIVES_RAID_GROUP_REACHED, 2043, "The capacity of member drives in the RAID group has reached the limit.") \
  X(ST_PF_TYPE_DIFFERENT_REPORTED_TYPE, 704, "The PF type is different with the reported type.") \
  X(ST_VIRTUAL_DRIVE_CACHE_TYPE_DOES_NOT, 705, "The virtual drive cache type does not match the RAID group.") \
  X(ST_VIRTUAL_DRIVE_LEVEL_DOES_NOT_MATCH, 706, "The virtual drive level does not match the RAID group.") \
  X(ST_PHYSICAL_TYPE_VIRTUAL_DRIVE_DOES_NOT, 707, "The physical type of the virtual drive does not match the RAID group.") \
  X(ST_INVALID_DIRTY_DATA_VIRTUAL_DRIVE_NOT, 708, "Invalid dirty data of the virtual drive is not cleared.") \
  X(ST_NUMBER_VIRTUAL_DRIVES_RAID_GROUP_REACHED, 709, "The number of virtual drives in the RAID group has reached the limit.") \
  X(ST_VIRTUAL_DRIVE_EXPANSION_TASK_EXISTS, 710, "A virtual drive expansion task exists.") \
  X(ST_MEMBER_DRIVE_STATUS_INVALID, 711, "The member drive status is invalid.") \
  X(ST_CAPACITY_SET_0, 712, "The capacity is set to 0.") \
  X(ST_MAP_TYPE_INVALID, 713, "The Map Type is invalid.") \
  X(ST_WRITE_CACHE_VALUE_INVALID, 714, "The Write Cache value is invalid.") \
  X(ST_READ_CACHE_VALUE_INVALID, 715, "The Read Cache value is invalid.") \
  X(ST_STRIPE_UNIT_SIZE_INVALID, 717, "The stripe-unit size is invalid.") \
  X(ST_STRIPE_SIZE_INVALID, 718, "The stripe size is invalid.") \
  X(ST_STREAM_TYPE_INVALID, 719, "The stream type is invalid.") \
  X(ST_PF_TYPE_INVALID, 720, "The PF type is invalid.") \
  X(ST_VIRTUAL_DRIVE_NAME_ALREADY_EXISTS, 721, "The virtual drive name already exists.") \
  X(ST_VIRTUAL_DRIVE_NAME_EXCEEDS_LENGTH_LIMIT, 722, "The virtual drive name exceeds the length limit.") \
  X(ST_RAID_GROUP_CAPACITY_INSUFFICIENT, 723, "The RAID group capacity is insufficient.") \
  X(ST_INITIALIZATION_MODE_CREATING_VIRTUAL_DRIVE_INVALID, 724, "The initialization mode for creating the virtual drive is invalid.") \
  X(ST_NUMBER_VIRTUAL_DRIVES_REACHED_LIMIT, 725, "The number of virtual drives has reached the limit.") \
  X(ST_VIRTUAL_DRIVE_CAPACITY_EXCEEDS_LIMIT, 726, "The virtual drive capacity exceeds the limit.") \
  X(ST_NUMBER_EXPANSION_TIMES_REACHED_LIMIT, 727, "The number of expansion times has reached the limit.") \
  X(ST_INVALID_CONSISTENCY_PERIOD, 736, "Invalid consistency check period.") \
  X(ST_INVALID_CONSISTENCY_RATE, 737, "Invalid consistency check rate.") \
  X(ST_INVALID_CONSISTENCY_REPAIR_MODE, 738, "Invalid consistency check repair mode.") \
  X(ST_CONSISTENCY_INTERRUPTED_NOT_PERFORMED, 739, "Consistency check was interrupted or not performed.") \
  X(ST_INVALID_CONSISTENCY_DELAY, 740, "Invalid consistency check delay.") \
  X(ST_INVALID_PERIOD_PARAM, 742, "Invalid period param.") \
  X(ST_INVALID_SUM_PARAM, 743, "Invalid sum param.") \
  X(ST_INVALID_REFRESH_PARAM, 744, "Invalid refresh param.") \
  X(ST_REFRESH_PARAM_MORE_THAN_PERIOD, 745, "Refresh param more than period.") \
  X(ST_FAILED_EXPAND_DRIVE_NUMBER_DRIVES_EXPANDED, 746, "Failed to expand the drive because the number of drives to be expanded is invalid.") \
  X(ST_FAILED_EXPAND_DRIVE_DUPLICATE_DRIVES_SELECTED, 747, "Failed to expand the drive because duplicate drives are selected.") \
  X(ST_FAILED_EXPAND_DRIVE_NUMBER_VIRTUAL_DRIVES, 748, "Failed to expand the drive because the number of virtual drives in the RAID group exceeds the limit.") \
  X(ST_FAILED_EXPAND_DRIVE_TOTAL_NUMBER_DRIVES, 749, "Failed to expand the drive because the total number of drives will exceed the limit after drive expansion.") \
  X(ST_SANITIZE_FAILED_INVALID_SANITIZE_MODE, 756, "Sanitize failed due to invalid sanitize mode.") \
  N(CLI_ERR_NULL_INPUT, CLI_ERR(1)) /* a NULL argument where a record was needed */ \
  N(RES_FAIL, -1) /* a failure without a code of its own */ \
  N(RES_ENOENT, -2) /* no such file or device */ \
  N(RES_ENXIO, -6) /* a transfer buffer could not be had */ \
  N(RES_EPROTO, -71) /* an image whose size the protocol cannot carry */ \
  N(RES_EAGAIN, -11) /* try again */ \
  N(RES_EACCES, -13) /* permission denied */ \
  N(RES_EINVAL, -22) /* an invalid argument or a malformed record */ \
  N(RES_ENODEV, -19) /* no such device */ \
  N(RES_ENOTTY, -25) /* not a device that takes the request */
// clang-format on

#define BASE_RESULT_ENUM(name, value, ...) name = (value),
// Each row, X or N, becomes one enumerator, and the variadic third parameter takes the text of X
// rows so that one macro serves both row kinds. Tool codes come out as CLI_ERR(n): CLI_ERR_OPEN is
// -(65536 + 8) = -65544. Names that would repeat carry a value suffix, such as
// ST_INVALID_COMMAND_OPERATION_1923, because enumerator names must be unique. The int32_t base
// lets negative errno-style values and controller statuses share one type.
enum result_code : int32_t { BASE_RESULTS(BASE_RESULT_ENUM, BASE_RESULT_ENUM) };
#undef BASE_RESULT_ENUM

// A code and its text.
struct err_desc {
  // Value of one X row. Rows are not sorted by value: RES_EIO (-5) comes before RES_EFAULT (-14).
  // A value that only an N row names, such as RES_EINVAL (-22), has no entry here.
  int32_t code;
  // Text of that row, a string literal from the X list. Several codes share a text, for example
  // RES_TIMEOUT (65535) and RES_ETIME (-62).
  const char *desc;
};
// Must equal the number of X rows, 237 (19 tool codes, 7 driver codes and 211 controller
// statuses). The N rows are not counted.
#define ERR_DESC_NUM 237
// The X rows, in list order.
extern const struct err_desc err_desc_table[ERR_DESC_NUM];

#endif
