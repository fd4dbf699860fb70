// The task kernel's generated object tables.
#include "core/runtime/lsvc.h"

// Entries are bound weakly: the unit's program links every task module whole
// (and checks at start that no entry is missing); the kernel's own tests
// link none.
#pragma weak rtxcbug
#pragma weak T_UART_vMain
#pragma weak T_DUMMY_vMain
#pragma weak T_DISPLAY_vMain
#pragma weak T_VIEW_vMain
#pragma weak T_VIEWKEY_vMain
#pragma weak T_ADC_vMain
#pragma weak T_KEYBOARD_vMain
#pragma weak T_SPEED_vMain
#pragma weak T_INFO_vMain
#pragma weak T_N_PROCESS_vMain
#pragma weak T_N_PING_vMain
#pragma weak T_CHART_vMain
#pragma weak T_NVRAM_vMain
#pragma weak T_MENU_vMain
#pragma weak T_NAV_vMain
#pragma weak T_STARTUP_vMain
#pragma weak T_TONE_vMain
#pragma weak T_NMEA_vMain
#pragma weak T_ALARM_vMain
#pragma weak T_PCC_vMain
#pragma weak T_BAROMETER_vMain
#pragma weak T_ACC_vMain
#pragma weak T_TEMP_vMain
#pragma weak T_BATTERY_vMain
#pragma weak T_INLINETEST_vMain
#pragma weak T_ACC_COMM_vMain
#pragma weak T_MMC_vMain
#pragma weak T_DRIFTNODE_vMain
#pragma weak T_N_HISTORY_vMain
#pragma weak T_BUTTON_vMain
#pragma weak T_CHART_INFO_vMain
#pragma weak T_3D_HISTORY_vMain
#pragma weak T_3D_PROCESS_vMain
#pragma weak T_DEVELOPMENT_vMain
#pragma weak T_3D_HISTORY_RENDER_vMain
#pragma weak T_DOWNRIGGER_vMain
#pragma weak T_BATHYMETRY_vMain
#pragma weak T_CHART_3D_vMain
#pragma weak T_HTML_vMain
#pragma weak T_GATEWAY_vMain
#pragma weak T_GATEWAY_NAV_vMain
#pragma weak T_ETHERNET_vMain
#pragma weak T_SOUND_vMain
#pragma weak T_XMWEATHER_vMain
#pragma weak T_XMWEATHER_DATA_vMain
#pragma weak T_SLPD_vMain
#pragma weak T_SLPTEST_vMain
#pragma weak T_SOCKET_vMain
#pragma weak T_XDUCERID_vMain
#pragma weak T_GMSG_vMain
#pragma weak T_GMSG_vSocketMain
#pragma weak T_GMSG_vTestMain
#pragma weak T_SLP_CLIENT_vMain
#pragma weak T_SUDP_IN_vMain
#pragma weak T_SUDP_OUT_vMain
#pragma weak T_RADAR_vMain
#pragma weak T_RADAR_DATA_vMain
#pragma weak T_RADAR_SERVER_vMain
#pragma weak T_READ_RECORD_PINGDATA_vMain
#pragma weak T_RADAR_CLIENT_vMain
#pragma weak T_ETHBCAST_vMain
#pragma weak T_ETH_UPDATER_vMain
#pragma weak T_MSSCONTROL_vMain
#pragma weak T_MSS_UPDATER_vMain
#pragma weak T_MSSBCAST_vMain
#pragma weak T_NET_PING_RECEIVE_vMain
#pragma weak T_QUILLON_vMain
#pragma weak T_BTREMOTE_vMain

const TASK_PARAM TaskParams[NUM_TASKS] = {
    {2048, 90, rtxcbug},                       // 1 RTXCBUG
    {1024, 70, T_UART_vMain},                  // 2 UARTTASK
    {1024, 100, T_DUMMY_vMain},                // 3 DUMMYTASK
    {1024, 100, T_DISPLAY_vMain},              // 4 DISPTASK
    {8192, 100, T_VIEW_vMain},                 // 5 VIEWTASK
    {512, 98, T_VIEWKEY_vMain},                // 6 VIEWKEYTASK
    {1024, 90, T_ADC_vMain},                   // 7 ADCTASK
    {2048, 95, T_KEYBOARD_vMain},              // 8 KBDTASK
    {1024, 100, T_SPEED_vMain},                // 9 SPEEDTASK
    {1024, 100, T_INFO_vMain},                 // 10 INFOTASK
    {2048, 81, T_N_PROCESS_vMain},             // 11 PROCESSTASK
    {2048, 100, T_N_PING_vMain},               // 12 PINGTASK
    {20480, 100, T_CHART_vMain},               // 13 CHARTTASK
    {1024, 100, T_NVRAM_vMain},                // 14 NVRTASK
    {4098, 98, T_MENU_vMain},                  // 15 MENUTASK
    {16384, 98, T_NAV_vMain},                  // 16 NAVTASK
    {2048, 95, T_STARTUP_vMain},               // 17 STARTTASK
    {1024, 92, T_TONE_vMain},                  // 18 TONETASK
    {4096, 70, T_NMEA_vMain},                  // 19 NMEATASK
    {1024, 100, T_ALARM_vMain},                // 20 ALARMTASK
    {2048, 100, T_PCC_vMain},                  // 21 PCCTASK
    {1024, 100, T_BAROMETER_vMain},            // 22 BARTASK
    {512, 100, T_ACC_vMain},                   // 23 ACCTASK
    {1024, 100, T_TEMP_vMain},                 // 24 WTEMPTASK
    {1024, 100, T_BATTERY_vMain},              // 25 BATTTASK
    {4096, 100, T_INLINETEST_vMain},           // 26 INLINETESTTASK
    {512, 80, T_ACC_COMM_vMain},               // 27 ACCCOMM
    {4096, 100, T_MMC_vMain},                  // 28 MMCTASK
    {1024, 100, T_DRIFTNODE_vMain},            // 29 DNODETASK
    {2048, 100, T_N_HISTORY_vMain},            // 30 HISTORYTASK
    {512, 100, T_BUTTON_vMain},                // 31 BUTTONTASK
    {32768, 100, T_CHART_INFO_vMain},          // 32 CHARTINFOTASK
    {4096, 100, T_3D_HISTORY_vMain},           // 33 HISTORY3DTASK
    {4096, 100, T_3D_PROCESS_vMain},           // 34 PROCESS3DTASK
    {1024, 100, T_DEVELOPMENT_vMain},          // 35 DEVELOPMENTTASK
    {4096, 100, T_3D_HISTORY_RENDER_vMain},    // 36 RENDER3DTASK
    {1024, 100, T_DOWNRIGGER_vMain},           // 37 DOWNRIGGERTASK
    {2048, 100, T_BATHYMETRY_vMain},           // 38 BATHYMETRYTASK
    {32768, 100, T_CHART_3D_vMain},            // 39 CHART3DTASK
    {8192, 100, T_HTML_vMain},                 // 40 HTMLTASK
    {2048, 100, T_GATEWAY_vMain},              // 41 GATEWAYTASK
    {2048, 100, T_GATEWAY_NAV_vMain},          // 42 GATEWAYNAVTASK
    {2048, 80, T_ETHERNET_vMain},              // 43 ETHERNETTASK
    {1024, 92, T_SOUND_vMain},                 // 44 SOUNDTASK
    {16384, 100, T_XMWEATHER_vMain},           // 45 XMWEATHERTASK
    {2048, 100, T_XMWEATHER_DATA_vMain},       // 46 XMWEATHERDATATASK
    {16384, 90, T_SLPD_vMain},                 // 47 SLPDTASK
    {16384, 100, T_SLPTEST_vMain},             // 48 SLPTESTTASK
    {4096, 100, T_SOCKET_vMain},               // 49 SOCKETTASK
    {4096, 60, T_XDUCERID_vMain},              // 50 XIDTASK
    {4096, 90, T_GMSG_vMain},                  // 51 GMSGTASK
    {4096, 90, T_GMSG_vSocketMain},            // 52 GMSGSOCKETTASK
    {8192, 100, T_GMSG_vTestMain},             // 53 GMSGTESTTASK
    {16384, 100, T_SLP_CLIENT_vMain},          // 54 SLPCLIENTTASK
    {2048, 100, T_SUDP_IN_vMain},              // 55 SUDPIN
    {2048, 100, T_SUDP_OUT_vMain},             // 56 SUDPOUT
    {2048, 100, T_RADAR_vMain},                // 57 RADARTASK
    {1024, 100, T_RADAR_DATA_vMain},           // 58 RADARDATATASK
    {2048, 85, T_RADAR_SERVER_vMain},          // 59 RADARSERVERTASK
    {2048, 100, T_READ_RECORD_PINGDATA_vMain}, // 60 PINGRECORDREADTASK
    {1024, 100, T_RADAR_CLIENT_vMain},         // 61 RADARCLIENTTASK
    {32768, 97, T_ETHBCAST_vMain},             // 62 ETHBCASTTASK
    {16384, 100, T_ETH_UPDATER_vMain},         // 63 ETHUPDATERTASK
    {4096, 60, T_MSSCONTROL_vMain},            // 64 MSSCONTROLTASK
    {32768, 99, T_MSS_UPDATER_vMain},          // 65 MSSUPDATERTASK
    {32768, 97, T_MSSBCAST_vMain},             // 66 MSSBCASTTASK
    {2048, 100, T_NET_PING_RECEIVE_vMain},     // 67 NETPINGRECEIVETASK
    {16384, 100, T_QUILLON_vMain},             // 68 QUILLONTASK
    {2048, 90, T_BTREMOTE_vMain},              // 69 BTREMOTETASK
};

const QUEUE_PARAM QueueParams[NUM_QUEUES] = {
    {1, 128},  // 1 Q_TRANSMIT_UART0
    {2, 1050}, // 2 Q_RECEIVE_UART0
    {1, 256},  // 3 Q_TRANSMIT_UART1
    {2, 1024}, // 4 Q_RECEIVE_UART1
    {1, 128},  // 5 Q_TRANSMIT_UART2
    {2, 256},  // 6 Q_RECEIVE_UART2
    {1, 128},  // 7 Q_TRANSMIT_UART3
    {2, 128},  // 8 Q_RECEIVE_UART3
    {2, 64},   // 9 Q_PING
    {4, 256},  // 10 Q_ETHERNET_TX
    {2, 16},   // 11 Q_SOUND
    {2, 1024}, // 12 Q_MSSBCAST_RX
};

const SEMA MailboxSemaphores[NUM_MAILBOXES + 1] = {
    0,
    0,   // 1 M_CBUG
    34,  // 2 M_COM1A
    36,  // 3 M_DUMMY
    35,  // 4 M_DISPLAY
    55,  // 5 M_VIEW
    56,  // 6 M_VIEWKEY
    25,  // 7 M_ADC
    47,  // 8 M_PING
    50,  // 9 M_PROCESS
    40,  // 10 M_KEYB
    51,  // 11 M_SPEED
    38,  // 12 M_INFO
    31,  // 13 M_CHART
    45,  // 14 M_NVRAM
    41,  // 15 M_MENU
    43,  // 16 M_NAV
    52,  // 17 M_STARTUP
    54,  // 18 M_TONE
    44,  // 19 M_NMEA
    26,  // 20 M_ALARM
    46,  // 21 M_PCCOM
    28,  // 22 M_BAROMETER
    23,  // 23 M_ACCESSORY
    53,  // 24 M_WTEMP
    27,  // 25 M_BATTERY
    39,  // 26 M_INLINETEST
    24,  // 27 M_ACC_COMM
    112, // 28 M_ACC_REPLY
    42,  // 29 M_MMC
    48,  // 30 M_DRIFTNODE
    37,  // 31 M_HISTORY
    30,  // 32 M_BUTTON
    57,  // 33 M_CHART_INFO
    58,  // 34 M_3D_HISTORY
    59,  // 35 M_3D_PROCESS
    60,  // 36 M_3D_RENDER
    62,  // 37 M_DEVELOPMENT
    61,  // 38 M_DOWNRIGGER
    29,  // 39 M_BATHYMETRY
    32,  // 40 M_CHART3D
    33,  // 41 M_HTML
    142, // 42 M_GATEWAY
    0,   // 43 M_GWNAVDATA
    144, // 44 M_GATEWAY_NAV
    147, // 45 M_ETHERNET
    177, // 46 M_SOUND
    187, // 47 M_XMWEATHER
    188, // 48 M_XMWEATHER_DATA
    194, // 49 M_SLPD
    0,   // 50 M_SLPTEST
    0,   // 51 M_SOCKET
    0,   // 52 M_XID
    202, // 53 M_GMSG
    204, // 54 M_GMSG_TEST
    207, // 55 M_SLPCLIENT
    0,   // 56 M_SLPCLIENT2
    216, // 57 M_SUDPIN
    218, // 58 M_SUDPOUT
    221, // 59 M_RADAR
    222, // 60 M_RADAR_DATA
    223, // 61 M_RADAR_SERVER
    246, // 62 M_SYSTIME_EDIT
    224, // 63 M_RADAR_SERVER_TCP
    235, // 64 M_RADAR_CLIENT
    0,   // 65 M_ETHBCAST
    252, // 66 M_ETHUPDATE
    0,   // 67 M_MSS_CONTROL
    0,   // 68 M_MSSUPDATER
    263, // 69 M_NETPING
    271, // 70 M_QUILLON
    276, // 71 M_BT_REMOTE
};

const char* const str_tasks[] = {
    "",
    "RTXCBUG",
    "UARTTASK",
    "DUMMYTASK",
    "DISPTASK",
    "VIEWTASK",
    "VIEWKEYTASK",
    "ADCTASK",
    "KBDTASK",
    "SPEEDTASK",
    "INFOTASK",
    "PROCESSTASK",
    "PINGTASK",
    "CHARTTASK",
    "NVRTASK",
    "MENUTASK",
    "NAVTASK",
    "STARTTASK",
    "TONETASK",
    "NMEATASK",
    "ALARMTASK",
    "PCCTASK",
    "BARTASK",
    "ACCTASK",
    "WTEMPTASK",
    "BATTTASK",
    "INLINETESTTASK",
    "ACCCOMM",
    "MMCTASK",
    "DNODETASK",
    "HISTORYTASK",
    "BUTTONTASK",
    "CHARTINFOTASK",
    "HISTORY3DTASK",
    "PROCESS3DTASK",
    "DEVELOPMENTTASK",
    "RENDER3DTASK",
    "DOWNRIGGERTASK",
    "BATHYMETRYTASK",
    "CHART3DTASK",
    "HTMLTASK",
    "GATEWAYTASK",
    "GATEWAYNAVTASK",
    "ETHERNETTASK",
    "SOUNDTASK",
    "XMWEATHERTASK",
    "XMWEATHERDATATASK",
    "SLPDTASK",
    "SLPTESTTASK",
    "SOCKETTASK",
    "XIDTASK",
    "GMSGTASK",
    "GMSGSOCKETTASK",
    "GMSGTESTTASK",
    "SLPCLIENTTASK",
    "SUDPIN",
    "SUDPOUT",
    "RADARTASK",
    "RADARDATATASK",
    "RADARSERVERTASK",
    "PINGRECORDREADTASK",
    "RADARCLIENTTASK",
    "ETHBCASTTASK",
    "ETHUPDATERTASK",
    "MSSCONTROLTASK",
    "MSSUPDATERTASK",
    "MSSBCASTTASK",
    "NETPINGRECEIVETASK",
    "QUILLONTASK",
    "BTREMOTETASK",
    "MAINTHREAD",
};

const char* const str_mailboxes[] = {
    "",
    "M_CBUG",
    "M_COM1A",
    "M_DUMMY",
    "M_DISPLAY",
    "M_VIEW",
    "M_VIEWKEY",
    "M_ADC",
    "M_PING",
    "M_PROCESS",
    "M_KEYB",
    "M_SPEED",
    "M_INFO",
    "M_CHART",
    "M_NVRAM",
    "M_MENU",
    "M_NAV",
    "M_STARTUP",
    "M_TONE",
    "M_NMEA",
    "M_ALARM",
    "M_PCCOM",
    "M_BAROMETER",
    "M_ACCESSORY",
    "M_WTEMP",
    "M_BATTERY",
    "M_INLINETEST",
    "M_ACC_COMM",
    "M_ACC_REPLY",
    "M_MMC",
    "M_DRIFTNODE",
    "M_HISTORY",
    "M_BUTTON",
    "M_CHART_INFO",
    "M_3D_HISTORY",
    "M_3D_PROCESS",
    "M_3D_RENDER",
    "M_DEVELOPMENT",
    "M_DOWNRIGGER",
    "M_BATHYMETRY",
    "M_CHART3D",
    "M_HTML",
    "M_GATEWAY",
    "M_GWNAVDATA",
    "M_GATEWAY_NAV",
    "M_ETHERNET",
    "M_SOUND",
    "M_XMWEATHER",
    "M_XMWEATHER_DATA",
    "M_SLPD",
    "M_SLPTEST",
    "M_SOCKET",
    "M_XID",
    "M_GMSG",
    "M_GMSG_TEST",
    "M_SLPCLIENT",
    "M_SLPCLIENT2",
    "M_SUDPIN",
    "M_SUDPOUT",
    "M_RADAR",
    "M_RADAR_DATA",
    "M_RADAR_SERVER",
    "M_SYSTIME_EDIT",
    "M_RADAR_SERVER_TCP",
    "M_RADAR_CLIENT",
    "M_ETHBCAST",
    "M_ETHUPDATE",
    "M_MSS_CONTROL",
    "M_MSSUPDATER",
    "M_NETPING",
    "M_QUILLON",
    "M_BT_REMOTE",
};

const char* const str_semaphores[] = {
    "",
    "CBUGSEMA",
    "CBUGSEMA2",
    "SEMA_TRANSMIT_RDY_UART0",
    "SEMA_RECEIVE_RDY_UART0",
    "SEMA_TRANSMIT_RDY_UART1",
    "SEMA_RECEIVE_RDY_UART1",
    "SEMA_TRANSMIT_RDY_UART2",
    "SEMA_RECEIVE_RDY_UART2",
    "SEMA_TRANSMIT_RDY_UART3",
    "SEMA_RECEIVE_RDY_UART3",
    "SEMA_RECEIVE_ERROR",
    "SEMA_UART1_RECEIVE_ERROR",
    "SEMA_UART2_RECEIVE_ERROR",
    "SEMA_UART3_RECEIVE_ERROR",
    "SEMA_QUEUE_TX0",
    "SEMA_QUEUE_RX0",
    "SEMA_QUEUE_TX1",
    "SEMA_QUEUE_RX1",
    "SEMA_QUEUE_TX2",
    "SEMA_QUEUE_RX2",
    "SEMA_QUEUE_TX3",
    "SEMA_QUEUE_RX3",
    "SEMA_MBOX_ACC",
    "SEMA_MBOX_ACC_COMM",
    "SEMA_MBOX_ADC",
    "SEMA_MBOX_ALARM",
    "SEMA_MBOX_BATT",
    "SEMA_MBOX_BAR",
    "SEMA_MBOX_BATHYMETRY",
    "SEMA_MBOX_BUTTON",
    "SEMA_MBOX_CHART",
    "SEMA_MBOX_CHART3D",
    "SEMA_MBOX_HTML",
    "SEMA_MBOX_COM1A",
    "SEMA_MBOX_DISPLAY",
    "SEMA_MBOX_DUMMY",
    "SEMA_MBOX_HISTORY",
    "SEMA_MBOX_INFO",
    "SEMA_MBOX_INLINETEST",
    "SEMA_MBOX_KEYB",
    "SEMA_MBOX_MENU",
    "SEMA_MBOX_MMC",
    "SEMA_MBOX_NAV",
    "SEMA_MBOX_NMEA",
    "SEMA_MBOX_NVRAM",
    "SEMA_MBOX_PCC",
    "SEMA_MBOX_PING",
    "SEMA_MBOX_DNODE",
    "SEMA_MBOX_SONAR",
    "SEMA_MBOX_PROCESS",
    "SEMA_MBOX_SPEED",
    "SEMA_MBOX_STARTUP",
    "SEMA_MBOX_WTEMP",
    "SEMA_MBOX_TONE",
    "SEMA_MBOX_VIEW",
    "SEMA_MBOX_VIEWKEY",
    "SEMA_MBOX_CHART_INFO",
    "SEMA_MBOX_3D_HISTORY",
    "SEMA_MBOX_3D_PROCESS",
    "SEMA_MBOX_3D_RENDER",
    "SEMA_MBOX_DOWNRIGGER",
    "SEMA_MBOX_DEVELOPMENT",
    "SEMA_TIMER_ACC",
    "SEMA_TIMER_ACC_COMM",
    "SEMA_TIMER_ADC",
    "SEMA_TIMER_ALARM",
    "SEMA_TIMER_BAROMETER",
    "SEMA_TIMER_BUTTON",
    "SEMA_TIMER_DBPOLL",
    "SEMA_TIMER_DISPLAY1",
    "SEMA_TIMER_DISPLAY2",
    "SEMA_TIMER_KEYB",
    "SEMA_TIMER_MMC",
    "SEMA_TIMER_NVRAM",
    "SEMA_TIMER_POS",
    "SEMA_TIMER_SPEED",
    "SEMA_TIMER_STARTUP",
    "SEMA_TIMER_TONE1",
    "SEMA_TIMER_TONE2",
    "SEMA_TIMER_VIEW_UPDATE",
    "SEMA_TIMER_NAV",
    "SEMA_TIMER_NMEA",
    "SEMA_TIMER_INFO",
    "SEMA_TIMER_SIM_MSG",
    "SEMA_TIMER_DRIFTNODE",
    "SEMA_TIMER_SONAR_TEST",
    "SEMA_TIMER_3D_HISTORY",
    "SEMA_TIMER_3D_PROCESS",
    "SEMA_TIMER_EXIT_KEY",
    "SEMA_ADC_COMPLETE",
    "SEMA_A2D_TEST",
    "SEMA_BDMA1_COMPLETE",
    "SEMA_FINE_TIMER0",
    "SEMA_FINE_TIMER1",
    "SEMA_FINE_TIMER2",
    "SEMA_FINE_TIMER3",
    "SEMA_HDTX0_COMPLETE",
    "SEMA_HDTX1_COMPLETE",
    "SEMA_HDTX2_COMPLETE",
    "SEMA_HDTX3_COMPLETE",
    "SEMA_KEYBOARD_LONG_GOTO",
    "SEMA_KEYCLICK_GOOD",
    "SEMA_KEYCLICK_BAD",
    "SEMA_NVRAM_UPDATE",
    "SEMA_SHUTDOWN_KEYB",
    "SEMA_VIEW_UPDATE",
    "SEMA_NMEA_DETECTED",
    "SEMA_SERIAL_KEYBOARD_DISABLE",
    "SEMA_PC_CONNECT",
    "SEMA_TEST_CONNECT",
    "SEMA_GPS_DETECTED",
    "SEMA_ACC_REPLY",
    "SEMA_INFOBOX_UPDATE",
    "SEMA_MMC_INT",
    "SEMA_USER_TEST",
    "SEMA_FISH_ALARM_LARGE",
    "SEMA_FISH_ALARM_MEDIUM",
    "SEMA_FISH_ALARM_SMALL",
    "SEMA_CLEAR_ALARMS",
    "SEMA_PERSONAL_DATA",
    "SEMA_SONAR_SHUTDOWN",
    "SEMA_TRIGGER_SONAR",
    "SEMA_CHART_SLEEP",
    "SEMA_CHART_AWAKE",
    "SEMA_TEST_PARAMS",
    "SEMA_PING_QNE",
    "SEMA_UPDATE_HISTORY",
    "SEMA_ZKV",
    "SEMA_INLINE_TEST",
    "SEMA_DATA_COMPLETE",
    "SEMA_MMC_DMA",
    "SEMA_RENDER_3D",
    "SEMA_TEST_EXT_NMEA",
    "SEMA_MMC_MISC",
    "SEMA_VIEW_RELEASE_BITMAP",
    "SEMA_OPEN_GPS_CHANNEL",
    "SEMA_TIMER_DOWNRIGGER",
    "SEMA_TIMEOUT_DR",
    "SEMA_TIMER_CHART3D_RENDER",
    "SEMA_TIMER_CHART3D_CURSOR",
    "SEMA_CHART3D_SETUP",
    "SEMA_MBOX_GATEWAY",
    "SEMA_TIMER_GATEWAY",
    "SEMA_MBOX_GATEWAY_NAV",
    "SEMA_TIMER_GATEWAY_NAV",
    "SEMA_GWNAVDATA_ACK",
    "SEMA_MBOX_ETHERNET",
    "SEMA_FUSION_0",
    "SEMA_FUSION_1",
    "SEMA_FUSION_2",
    "SEMA_FUSION_3",
    "SEMA_FUSION_4",
    "SEMA_FUSION_5",
    "SEMA_FUSION_6",
    "SEMA_FUSION_7",
    "SEMS_FUSION_8",
    "SEMA_FUSION_9",
    "SEMA_FUSION_10",
    "SEMA_FUSION_11",
    "SEMA_FUSION_12",
    "SEMA_FUSION_13",
    "SEMA_FUSION_14",
    "SEMA_FUSION_15",
    "SEMA_ETHERNET_TX",
    "SEMA_ETHERNET_RX",
    "SEMA_ETHERNET_TX_ERROR",
    "SEMA_ETHERNET_RX_ERROR",
    "SEMA_TIMER_ETHERNET_TICK",
    "SEMA_ETHERNET_LINK_UP",
    "SEMA_ETHERNET_LINK_DOWN",
    "SEMA_GDC0",
    "SEMA_GDC1",
    "SEMA_GDC2",
    "SEMA_GDC3",
    "SEMA_IIC",
    "SEMA_HSMMC_INT",
    "SEMA_MBOX_SOUND",
    "SEMA_SOUND_DMA",
    "SEMA_SOUND_COMPLETE",
    "SEMA_TIMER_CHECK_VIDEO_OUT",
    "SEMA_3D_FREEZE",
    "SEMA_DISPINIT_COMPLETE",
    "SEMA_SWITCH_UART_INT",
    "SEMA_SWITCH_UART_EXT",
    "SEMA_EXT_UART_TIMEOUT",
    "SEMA_TIMER_XMWEATHER",
    "SEMA_MBOX_XMWEATHER",
    "SEMA_MBOX_XMWEATHER_DATA",
    "SEMA_TIMER_XMWEATHER_DATA",
    "SEMA_XMWEATHER_1",
    "SEMA_TIMER_XM_LOOP_PLAYBACK",
    "SEMA_BAUDRATE_CHANGED",
    "SEMA_CHART_REDRAW",
    "SEMA_MBOX_SLPD",
    "SEMA_TIMER_SLPD_AGE",
    "SEMA_MBOX_SLPTEST",
    "SEMA_MBOX_SOCKET",
    "SEMA_XID_COMPLETE",
    "SEMA_MBOX_XID",
    "SEMA_SONAR_TST",
    "SEMA_TIMER_TRANSELECTION",
    "SEMA_MBOX_GMSG",
    "SEMA_TIMER_GMSG",
    "SEMA_MBOX_GMSG_TEST",
    "SEMA_GMSG_SELECT",
    "SEMA_GMSG_TEST",
    "SEMA_MBOX_SLPCLIENT",
    "SEMA_SLPCLIENT_POLL",
    "SEMA_GMSG_PING",
    "SEMA_GMSG_NMEA",
    "SEMA_GMSG_TEMP",
    "SEMA_GMSG_ALARM",
    "SEMA_GMSG_NAV",
    "SEMA_MBOX_XDETECT",
    "SEMA_TEMP_INIT",
    "SEMA_MBOX_SUDPIN",
    "SEMA_SUDPIN_POLL",
    "SEMA_MBOX_SUDPOUT",
    "SEMA_SUDPOUT_POLL",
    "SEMA_TNHIST_WAIT",
    "SEMA_MBOX_RADAR",
    "SEMA_MBOX_RADAR_DATA",
    "SEMA_MBOX_RADAR_SERVER",
    "SEMA_MBOX_RADAR_SERVER_TCP",
    "SEMA_GMSG_RADAR_SERVER",
    "SEMA_GMSG_RADAR_SERVER_TCP",
    "SEMA_TIMER_RADAR_XMIT",
    "SEMA_TIMER_RADAR_WARMUP",
    "SEMA_TIMER_RADAR_HEARTBEAT",
    "SEMA_TIMER_RADAR_PLAYBACK",
    "SEMA_TIMER_RADAR_UPDATE",
    "SEMA_TIMER_WAYPOINT_TIMER",
    "SEMA_TIMER_RADAR_STANDBY_MSG",
    "SEMA_RADAR_TRIGGER_DELAY",
    "SEMA_MBOX_RADAR_CLIENT",
    "SEMA_GMSG_RADAR_CLIENT",
    "SEMA_TIMER_RADAR_CLIENT_XMIT",
    "SEMA_TIMER_RADAR_SIM_MSG",
    "SEMA_RADAR_RESTART_TRANSMIT",
    "SEMA_TIMER_RADAR_SERVER_HEARTBEAT",
    "SEMA_TIMER_RADAR_CLIENT_HEARTBEAT",
    "SEMA_CHART_AUTOZOOM_CHECK",
    "SEMA_NAVI_AUTOZOOM_RESTORE",
    "SEMA_CHART_CHART_DECLUTTER",
    "SEMA_TIMER_UART_INIT",
    "SEMA_MBOX_SYSTIME_EDIT",
    "SEMA_TIMER_RADAR_DATA",
    "SEMA_MBOX_ETHBCAST",
    "SEMA_TIMER_ALARM_TONE",
    "SEMA_SIMULATION_TIMER",
    "SEMA_VIEW_INFO",
    "SEMA_MBOX_ETH_UPDATER",
    "SEMA_TIMER_ETHUPDATE",
    "SEMA_TIMER_SIDE_POSTION_LOCK",
    "SEMA_TIMER_SWEEP_SPEED_ALARM",
    "SEMA_TIMER_MSS_DEPTH",
    "SEMA_QUEUE_MSSBCAST_RX",
    "SEMA_MBOX_MSSCONTROL",
    "SEMA_MSS_SWITCH_CONNECT",
    "SEMA_MBOX_MSS_UPDATER",
    "SEMA_TIMER_DISPLAY",
    "SEMA_SW_UPDATE_CHECK",
    "SEMA_MBOX_NETPING_RECEIVE",
    "SEMA_TIMER_NETWORK_DOWN",
    "SEMA_TIMER_MSS_VIEW_OFFSET",
    "SEMA_TIMER_MSS_YASR_DELAY",
    "SEMA_TIMER_START_SWEEPING",
    "SEMA_XDUCER_DETECT_FIRSTBOOT",
    "SEMA_TIMER_RETRACT_WAIT",
    "SEMA_TIMER_DEPLOYMENT_MSG",
    "SEMA_MBOX_QUILLON",
    "SEMA_GMSG_QUILLON",
    "SEMA_TIMER_QUILLON",
    "SEMA_TIMER_ZIDIDEZIV_MSG",
    "SEMA_TIMER_ENCRYPT_MSG",
    "SEMA_MBOX_BTREMOTE",
    "SEMA_TIMER_BT_ACK",
    "SEMA_TIMER_BT_HEARTBEAT",
    "SEMA_TIMER_BT_CONF",
    "SEMA_TIMER_BT_BUTTON",
};

const char* const str_queues[] = {
    "",
    "Q_TRANSMIT_UART0",
    "Q_RECEIVE_UART0",
    "Q_TRANSMIT_UART1",
    "Q_RECEIVE_UART1",
    "Q_TRANSMIT_UART2",
    "Q_RECEIVE_UART2",
    "Q_TRANSMIT_UART3",
    "Q_RECEIVE_UART3",
    "Q_PING",
    "Q_ETHERNET_TX",
    "Q_SOUND",
    "Q_MSSBCAST_RX",
};

const char* const str_mutexes[] = {
    "",
    "RES_DATABASE",
    "RES_ADC",
    "RES_BDMA1",
    "RES_HISTORY",
    "RES_ZKV",
    "RES_FISHID",
    "RES_XMODEM",
    "RES_MENU",
    "RES_NAV_DATA",
    "RES_NAV_EDIT",
    "RES_NAV_CONF",
    "RES_NAV_INFO",
    "RES_ALARMLIST",
    "RES_BAROMETER",
    "RES_FS_FOP",
    "RES_VIEW_LIST",
    "RES_CHART_MMC",
    "RES_MMC_HDWR",
    "RES_NAND_HDWR",
    "RES_CHART_CACHE",
    "RES_CHART_IMAGES",
    "RES_DRIFTNODE",
    "RES_ACC_200",
    "RES_ACC_83",
    "RES_ACC_455_L",
    "RES_ACC_455_R",
    "RES_TSU",
    "RES_S_INFO",
    "RES_PINGLIST",
    "RES_3D_HISTORY",
    "RES_3D_RENDER",
    "RES_MMU_ALLOC",
    "RES_DMA0",
    "RES_DMA1",
    "RES_DMA2",
    "RES_DMA3",
    "RES_INLINETEST",
    "RES_STATIC_TRACK",
    "RES_NAND_FILE_OPEN",
    "RES_POS_TUTORIAL",
    "RES_DOWNLINK",
    "RES_CHART3D",
    "RES_HTML",
    "RES_IIT",
    "RES_DAMTILES",
    "RES_PEERWEAVE",
    "RES_FUSION_0",
    "RES_FUSION_1",
    "RES_FUSION_2",
    "RES_FUSION_3",
    "RES_FUSION_4",
    "RES_FUSION_5",
    "RES_FUSION_6",
    "RES_FUSION_7",
    "RES_ETHERNET_QUEUE",
    "RES_GDC_SYNCDATA",
    "RES_GDC0",
    "RES_GDC1",
    "RES_GDC2",
    "RES_GDC3",
    "RES_GDC4",
    "RES_GDC5",
    "RES_GDC6",
    "RES_GDC_INIT",
    "RES_HSMMC_HDWR",
    "RES_IIC",
    "RES_PPI_MOTOR",
    "RES_AIS_DATA",
    "RES_XMWEATHER_DATA",
    "RES_XMWEATHER_STATUS",
    "RES_CHART_GENERIC",
    "RES_XMWEATHER_POS_IMAGE",
    "RES_SLP",
    "RES_C_SYS",
    "RES_GMSG_MBOX_LIST",
    "RES_GMSG_TEST",
    "RES_NMEA",
    "RES_TEMP",
    "RES_PRINT",
    "RES_PING",
    "RES_GLOBAL_SERVICE_DIRECTORY",
    "RES_NET_DIALOG",
    "RES_TRACE",
    "RES_ALARM",
    "RES_SRVMONITOR",
    "RES_NAV",
    "RES_MTRACE",
    "RES_RADAR_SERVER",
    "RES_RADAR_SERVER_TCP",
    "RES_RADAR_DATA",
    "RES_RADAR_CLIENT",
    "RES_ACC_SHORT_TRANMIT",
    "RES_ETHBCAST",
    "RES_NMEADATA_MGR",
    "RES_NMEASRC_MGR",
    "RES_DATA_SOURCE",
    "RES_LOG",
    "RES_MSS",
    "RES_HISTORY_CONF",
    "RES_SONAR_SHARE",
    "RES_MSS_VIEW",
    "RES_LORPATH_DATA",
    "RES_GMSG_QUILLON",
    "RES_TNW_VXIMAGE",
};
