// The water-temperature task.
#include "sonar/tasks/t_temp.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_task.h"
#include "core/runtime/l_utils.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/model_features.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "lang/readouts.h"
#include "lang/startup.h"
#include "lang/system.h"
#include "lang/units.h"
#include "platform/services/t_tone.h"
#include "sonar/tasks/sonar_rows.h"
#include "sonar/tasks/t_temp_internal.h"
#include "ui/framework/t_alarm.h"
#include "ui/framework/u_info.h"
#include "unitlink/task/t_gateway.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace {

constexpr FOURCHARID kSUTE = FCID("SUTE"), kSFTM = FCID("SFTM"), kIFTS = FCID("IFTS"),
                     kIFTA = FCID("IFTA"), kSATM = FCID("SATM"), kSATX = FCID("SATX"),
                     kSRTM = FCID("SRTM"), kSRTX = FCID("SRTX"), kSCAT = FCID("SCAT"),
                     kSCAX = FCID("SCAX"), kAD02 = FCID("AD02"), kAD00 = FCID("AD00"),
                     kITMT = FCID("ITMT"), kITMS = FCID("ITMS"), kIRTP = FCID("IRTP"),
                     kIRTS = FCID("IRTS"), kITMP = FCID("ITMP"), kBTMP = FCID("BTMP"),
                     kBTMX = FCID("BTMX"), kBRTP = FCID("BRTP"), kBRTX = FCID("BRTX"),
                     kSFEF = FCID("SFEF"), kITMC = FCID("ITMC"), kCCST = FCID("CCST"),
                     kTALR = FCID("TALR"), kTTEM = FCID("TTEM"), kSMAC = FCID("SMAC");
// The source selections of the network slots 4 to 7.
constexpr FOURCHARID kSNT[4] = {FCID("SNT1"), FCID("SNT2"), FCID("SNT3"), FCID("SNT4")};

constexpr F32 kFahrenheitToCelsius = 0.5555556f;
constexpr F32 kCelsiusToFahrenheit = 1.8000001f;
// Half a degree in either unit, in degrees Celsius.
constexpr F32 kWindowCelsius = 0.5f;
constexpr F32 kWindowFahrenheit = 0.2777778f;
// Readings outside this open range (degrees Celsius) are not water.
constexpr F32 kLowestTemp = -20.0f, kHighestTemp = 80.0f;
constexpr F32 kAlarmOn = 0.1f;
constexpr U32 kStartDelayMs = 5000;
constexpr U32 kDemoPhases = 480;
constexpr U32 kNone = 0xFFFFFFFFu;

// --- The thermistor table -------------------------------------------------------

// The sensor's curve through its measured points (converter index, degrees
// Celsius); the table between them follows a monotone cubic, so it falls
// smoothly with the index and never overshoots a measured point.
struct CurvePoint {
    double index, celsius;
};
constexpr CurvePoint kCurve[] = {
    {67, 99.89},  {100, 85.37}, {128, 76.66},  {192, 62.48},  {256, 52.3},    {320, 44.14},
    {384, 37.14}, {448, 30.84}, {512, 24.95},  {576, 19.27},  {640, 13.59},   {704, 7.72},
    {768, 1.4},   {832, -5.78}, {896, -14.69}, {960, -27.92}, {1000, -44.19}, {1022, -83.96},
};
constexpr size_t kCurvePoints = std::size(kCurve);

constexpr std::array<F32, 1024> make_lookup() {
    std::array<F32, 1024> t{};
    double slope[kCurvePoints] = {};
    double delta[kCurvePoints - 1] = {};
    for (size_t k = 0; k + 1 < kCurvePoints; ++k)
        delta[k] =
            (kCurve[k + 1].celsius - kCurve[k].celsius) / (kCurve[k + 1].index - kCurve[k].index);
    slope[0] = delta[0];
    slope[kCurvePoints - 1] = delta[kCurvePoints - 2];
    for (size_t k = 1; k + 1 < kCurvePoints; ++k) {
        const double h0 = kCurve[k].index - kCurve[k - 1].index;
        const double h1 = kCurve[k + 1].index - kCurve[k].index;
        const double w1 = 2 * h1 + h0, w2 = h1 + 2 * h0;
        slope[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k]);
    }
    for (size_t i = 0; i < 67; ++i)
        t[i] = 99.9f;
    size_t k = 0;
    for (size_t i = 67; i <= 1022; ++i) {
        while (kCurve[k + 1].index < static_cast<double>(i))
            ++k;
        const double h = kCurve[k + 1].index - kCurve[k].index;
        const double s = (static_cast<double>(i) - kCurve[k].index) / h;
        const double h00 = (1 + 2 * s) * (1 - s) * (1 - s), h10 = s * (1 - s) * (1 - s);
        const double h01 = s * s * (3 - 2 * s), h11 = s * s * (s - 1);
        t[i] = static_cast<F32>(h00 * kCurve[k].celsius + h10 * h * slope[k] +
                                h01 * kCurve[k + 1].celsius + h11 * h * slope[k + 1]);
    }
    // An open sensor input reads full scale.
    t[1023] = -65.0f;
    return t;
}
constexpr std::array<F32, 1024> s_fWaterTempLookup = make_lookup();

// --- Slots ------------------------------------------------------------------------

struct TEMP_SENSOR_CONTROL {
    U32 u32Source;
    std::atomic<BOOLEAN> bSensorFound;
    BOOLEAN bMenusUp;
    BOOLEAN bAlarmEnabled;
    U8 u8SensorType;
    U32 u32RawCounts;
    UNIT_TYPE eUnits;
    FOURCHARID fcidInfoItem;
    FOURCHARID fcidAlarmItem;
    FOURCHARID fcidCalibrationItem;
    F32 fTemperature;
    F32 fAlarmSetpoint;
    F32 fCalibration;
    F32 fAlarmHysteresis;
    F32 fAlarmWindow;
    const char* const* pString;
    U32 u32AdcTimeOut;
    U16 u16SimPosition;
    TEMP_ALARM_STATE eTempAlarmState;
    U32 u32NetworkSource;
    U32 u32LocalSource;
    BOOLEAN bNetworkSensor;
};

struct SlotSetup {
    FOURCHARID info, alarm, calibration;
    LANG_TEXT* label;
    BOOLEAN network;
    U16 phase;
};
const SlotSetup kSlots[NUMBER_OF_TEMP_SENSORS] = {
    {kITMT, kSATM, kSCAT, &lang::Temperature, FALSE, 34},
    {kITMS, kSATM, kSCAT, &lang::Temperature, FALSE, 0},
    {kIRTP, kSRTM, 0, &lang::Temperature, FALSE, 0},
    {kIRTS, kSRTX, 0, &lang::Temperature, FALSE, 0},
    {kITMT, kSATM, 0, &lang::Temp_1, TRUE, 34},
    {kITMS, kSATX, 0, &lang::Temp_2, TRUE, 34},
    {kIRTP, kSRTM, 0, &lang::Temp_3, TRUE, 34},
    {kIRTS, kSRTX, 0, &lang::Temp_4, TRUE, 34},
};

// The alarm each slot raises when it is not the main sensor.
struct AlarmKind {
    ALARM_PRIORITY priority;
    LANG_TEXT* text;
    ALARM_CALLBACK_FP cancel;
};

TEMP_SENSOR_CONTROL s_sTempControl[NUMBER_OF_TEMP_SENSORS];
std::atomic<BOOLEAN> s_bNetworkFound{FALSE};
U32 s_u32NetworkTempCount = 0;
BOOLEAN s_bPOS_mode = FALSE;
std::atomic<BOOLEAN> s_bStartDelayComplete{FALSE};
U32 s_u32StartMs = 0;
// Read by the remote cancels in the unit-link task.
std::atomic<MBOX> s_u32AlarmMailbox{0};
BOOLEAN s_bShutdown = FALSE;
std::atomic<BOOLEAN> s_bServing{FALSE};
// How many of the two local sensors have put their menus up.
U32 s_u32LocalSensorsUp = 0;

void vSetTemperatureAlarm(TEMP_SENSOR_INDEX slot);
void vClearTemperatureAlarm(TEMP_SENSOR_INDEX slot);

BOOLEAN fahrenheit(UNIT_TYPE u) {
    return u == U_FAHRENHEIT;
}

UNIT_TYPE read_units() {
    return db_stored_u32(kSUTE, U_CELSIUS) == U_FAHRENHEIT ? U_FAHRENHEIT : U_CELSIUS;
}

void set_units(TEMP_SENSOR_CONTROL& s, UNIT_TYPE u) {
    s.eUnits = u;
    s.fAlarmWindow = s.fAlarmHysteresis = fahrenheit(u) ? kWindowFahrenheit : kWindowCelsius;
}

void register_item(FOURCHARID key) {
    H_DATABASE_bRegisterForDataWithConditions(key, M_WTEMP, TRUE, TRUE, TRUE);
}

// The slot's set point from its alarm item; a slot switched off has its
// alarm cleared.
void read_set_point(TEMP_SENSOR_INDEX i) {
    TEMP_SENSOR_CONTROL& s = s_sTempControl[i];
    s.fAlarmSetpoint = db_stored_f32(s.fcidAlarmItem, 0.0f);
    s.bAlarmEnabled = s.fAlarmSetpoint >= kAlarmOn;
}

void init_slot(TEMP_SENSOR_INDEX i) {
    TEMP_SENSOR_CONTROL& s = s_sTempControl[i];
    const SlotSetup& k = kSlots[i];
    s.u32Source = i;
    s.bSensorFound = FALSE;
    s.bMenusUp = FALSE;
    s.bAlarmEnabled = FALSE;
    s.u8SensorType = static_cast<U8>(i);
    s.u32RawCounts = 0;
    s.fcidInfoItem = k.info;
    s.fcidAlarmItem = k.alarm;
    s.fcidCalibrationItem = k.calibration;
    s.fTemperature = 0.0f;
    s.fAlarmSetpoint = 0.0f;
    s.fCalibration = 0.0f;
    s.pString = *k.label;
    s.u32AdcTimeOut = 0;
    s.u16SimPosition = k.phase;
    s.eTempAlarmState = INITIAL_STATE;
    s.u32NetworkSource = kNone;
    s.u32LocalSource = kNone;
    s.bNetworkSensor = k.network;
    set_units(s, read_units());
}

// The main sensor: the transducer's when it was found, else the speed
// sensor's when that was found; slot 4 on a networked unit.
TEMP_SENSOR_INDEX main_sensor() {
    if (s_bNetworkFound) return SENSOR_TEMP1;
    if (s_sTempControl[SENSOR_TRANSDUCER].bSensorFound) return SENSOR_TRANSDUCER;
    if (s_sTempControl[SENSOR_PADDLEWHEEL].bSensorFound) return SENSOR_PADDLEWHEEL;
    return SENSOR_TRANSDUCER;
}

F32 local_temperature(const TEMP_SENSOR_CONTROL& s, U32 word) {
    const F32 offset =
        fahrenheit(s.eUnits) ? s.fCalibration * kFahrenheitToCelsius : s.fCalibration;
    return t_temp_lookup(word) + offset;
}

bool water(F32 t) {
    return t > kLowestTemp && t < kHighestTemp;
}

void send_gateway(GATEWAY_DATA_IDS kind) {
    auto* m =
        static_cast<GATEWAY_DATA_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GATEWAY_DATA_MESSAGE)));
    m->msg.Cmd = CMD_ID_GATEWAY_DATA;
    m->datatype = kind;
    m->datasrc = 0;
    auto* one = static_cast<U8*>(H_MEMORY_pvMalloc(1));
    *one = 1;
    m->gwdata = one;
    L_MBOX_Send(M_GATEWAY, &m->msg.msghdr, MSG_PRIORITY_NORMAL, 0);
}

// --- Menus ----------------------------------------------------------------------

using sonar_rows::ROW;

void declare(ROW name) {
    register_menu_row(sonar_rows::row(name));
}

void take_away(ROW name) {
    unregister_menu_row(sonar_rows::row(name));
}

void readout(FOURCHARID box, FOURCHARID item, const char* const* label) {
    H_DATABASE_bUpdateEverythingU32(box, item, P_NORMAL, D_FCID, label, DB_NO_TIMEOUT);
}

// The menus of a local sensor, by the order in which the sensors come up:
// the first carries the main offset and alarm; the second makes the speed
// sensor's slot the auxiliary one, with its own settings.
void vInitializeMenus(TEMP_SENSOR_INDEX i) {
    TEMP_SENSOR_CONTROL& s = s_sTempControl[i];
    s.bMenusUp = TRUE;
    ++s_u32LocalSensorsUp;
    if (s_u32LocalSensorsUp == 1) {
        declare(ROW::TEMP_OFFSET);
        declare(ROW::TEMP_ALARM);
        readout(kBTMP, kITMP, lang::Temperature);
        L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
        BOOLEAN shown = FALSE;
        if (s_bPOS_mode) {
            U_INFO_bDisplayInInfoBox(kBTMP, 2);
        } else if (!H_DATABASE_bFetchBoolean(kSFTM, &shown, nullptr, nullptr) || !shown) {
            if (U_INFO_bDisplayInInfoBox(kBTMP, 1))
                H_DATABASE_bUpdateValueBoolean(kSFTM, TRUE, P_NORMAL);
        }
        return;
    }
    if (s_u32LocalSensorsUp != 2) return;
    TEMP_SENSOR_CONTROL& aux = s_sTempControl[SENSOR_PADDLEWHEEL];
    aux.pString = lang::Aux_Temperature;
    aux.fcidAlarmItem = kSATX;
    aux.fcidCalibrationItem = kSCAX;
    aux.eTempAlarmState = INITIAL_STATE;
    read_set_point(SENSOR_PADDLEWHEEL);
    aux.fCalibration = db_stored_f32(kSCAX, 0.0f);
    register_item(kSATX);
    register_item(kSCAX);
    declare(ROW::AUX_TEMP_OFFSET);
    declare(ROW::AUX_TEMP_ALARM);
    readout(kBTMX, kITMS, lang::Aux_Temperature);
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

// --- Alarms -------------------------------------------------------------------------

void vCheckForTemperatureAlarm(TEMP_SENSOR_INDEX i) {
    TEMP_SENSOR_CONTROL& s = s_sTempControl[i];
    if (!s_bStartDelayComplete || !s.bAlarmEnabled) return;
    BOOLEAN raise = FALSE;
    s.eTempAlarmState = t_temp_alarm_step(s.eTempAlarmState, s.fTemperature, s.fAlarmSetpoint,
                                          s.fAlarmWindow, s.fAlarmHysteresis, &raise);
    if (raise) vSetTemperatureAlarm(i);
}

// A set point changed: every slot that follows the item starts over.
void new_set_point(FOURCHARID key, F32 value) {
    for (U32 n = 0; n < NUMBER_OF_TEMP_SENSORS; ++n) {
        TEMP_SENSOR_CONTROL& s = s_sTempControl[n];
        if (s.fcidAlarmItem != key) continue;
        s.fAlarmSetpoint = value;
        s.eTempAlarmState = INITIAL_STATE;
        s.bAlarmEnabled = value >= kAlarmOn;
        if (!s.bAlarmEnabled) vClearTemperatureAlarm(static_cast<TEMP_SENSOR_INDEX>(n));
    }
}

// --- Publication ----------------------------------------------------------------------

U32 info_timeout(const TEMP_SENSOR_CONTROL& s) {
    if (s.u32AdcTimeOut == DB_NO_TIMEOUT) return DB_NO_TIMEOUT;
    const U32 twice = 2 * std::min<U32>(s.u32AdcTimeOut, DB_NO_TIMEOUT / 4);
    if (s.bNetworkSensor && twice < 16) return 15;
    return std::max<U32>(twice, 1);
}

void publish(TEMP_SENSOR_INDEX i) {
    TEMP_SENSOR_CONTROL& s = s_sTempControl[i];
    const U32 timeout = info_timeout(s);
    H_DATABASE_bUpdateEverythingFloat(s.fcidInfoItem, s.fTemperature, P_NORMAL, D_TEMPERATURE,
                                      s.pString, timeout);
    if (main_sensor() == i)
        H_DATABASE_bUpdateEverythingFloat(kITMP, s.fTemperature, P_NORMAL, D_TEMPERATURE,
                                          lang::Temperature, timeout);
    vCheckForTemperatureAlarm(i);
}

// A slot has had a valid reading; a local sensor says so in its found item,
// which the Ethernet code follows to list it as a source.
void sensor_found(TEMP_SENSOR_INDEX i) {
    s_sTempControl[i].bSensorFound = TRUE;
    if (i == SENSOR_TRANSDUCER) H_DATABASE_bUpdateValueBoolean(kIFTS, TRUE, P_NORMAL);
    if (i == SENSOR_PADDLEWHEEL) H_DATABASE_bUpdateValueBoolean(kIFTA, TRUE, P_NORMAL);
}

void vUpdateDatabaseNormal(TEMP_SENSOR_INDEX i) {
    TEMP_SENSOR_CONTROL& s = s_sTempControl[i];
    if (!water(s.fTemperature)) return;
    if (!s.bMenusUp) {
        sensor_found(i);
        // A network slot's menus come and go with the count of network
        // sources (T_TEMP_vUpdateNetworkTempMenus).
        if (!s.bNetworkSensor) {
            vInitializeMenus(i);
            if (!s_bNetworkFound)
                send_gateway(main_sensor() == i ? GW_TP_Sensor_OnOffLine
                                                : GW_TP_Aux_Sensor_OnOffLine);
        }
    }
    publish(i);
}

void vUpdateDatabasePOS(TEMP_SENSOR_INDEX i) {
    TEMP_SENSOR_CONTROL& s = s_sTempControl[i];
    if (!s.bMenusUp && !s.bNetworkSensor) vInitializeMenus(i);
    publish(i);
}

// A new converter word of local sensor `sensor` (0 the transducer's, 1 the
// speed sensor's).
void new_adc_word(U32 sensor, U32 word) {
    const auto i = static_cast<TEMP_SENSOR_INDEX>(sensor);
    TEMP_SENSOR_CONTROL& s = s_sTempControl[i];
    if (s_bPOS_mode) {
        word = t_temp_demo_word(s.u16SimPosition);
        s.u16SimPosition = static_cast<U16>((s.u16SimPosition + 1) % kDemoPhases);
    }
    s.u32RawCounts = word;
    s.fTemperature = local_temperature(s, word);
    if (s_bNetworkFound) {
        if (!water(s.fTemperature)) return;
        // On a networked unit the local slot itself is never published (the
        // network slots show it, and its menus follow theirs), but a valid
        // reading still finds the sensor: the Ethernet code then lists it as
        // this unit's source, chooses it by default and announces it.
        if (!s.bSensorFound && !s_bPOS_mode) sensor_found(i);
        // The reading goes to the units that subscribed to it, and the
        // network slots that show this sensor take the same word.
        T_TEMP_bSendToNetworkDestinations(sensor);
        for (U32 n = SENSOR_TEMP1; n <= SENSOR_TEMP4; ++n) {
            TEMP_SENSOR_CONTROL& t = s_sTempControl[n];
            if (t.u32LocalSource != sensor) continue;
            t.u32RawCounts = word;
            t.u32AdcTimeOut = s.u32AdcTimeOut;
            t.fTemperature = local_temperature(t, word);
            if (s_bPOS_mode)
                vUpdateDatabasePOS(static_cast<TEMP_SENSOR_INDEX>(n));
            else
                vUpdateDatabaseNormal(static_cast<TEMP_SENSOR_INDEX>(n));
        }
        return;
    }
    if (s_bPOS_mode)
        vUpdateDatabasePOS(i);
    else
        vUpdateDatabaseNormal(i);
}

// --- Settings ---------------------------------------------------------------------------

void vSetDefaultSettings(BOOLEAN bForce) {
    const U32 prio = bForce ? P_NORMAL : P_DEFAULT_SETTING;
    static const UNIT_TYPE units[] = {U_CELSIUS, U_FAHRENHEIT};
    const UNIT_TYPE home = MODEL_bDomesticModel() ? U_FAHRENHEIT : U_CELSIUS;
    H_DATABASE_vCheckForValidUnits(kSUTE, units, 2, home);
    H_DATABASE_bUpdateEverythingU32(kSUTE, home, prio, D_UNITS, nullptr, DB_NO_TIMEOUT);
    for (FOURCHARID k : {kSFTM, kIFTS, kIFTA})
        H_DATABASE_bUpdateEverythingBoolean(k, FALSE, prio, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    for (FOURCHARID k : {kSATM, kSATX, kSRTM, kSRTX})
        H_DATABASE_bUpdateEverythingFloat(k, 0.0f, prio, D_TEMPERATURE, nullptr, DB_NO_TIMEOUT);
    for (FOURCHARID k : {kSCAT, kSCAX})
        H_DATABASE_bUpdateEverythingFloat(k, 0.0f, prio, D_FLOAT, nullptr, DB_NO_TIMEOUT);
}

// The unit changed: the offsets are kept in the display unit, so they are
// converted (and kept within the slider's range), and every slot takes the
// unit's window and hysteresis.
void unit_change(UNIT_TYPE to) {
    const UNIT_TYPE from = s_sTempControl[SENSOR_TRANSDUCER].eUnits;
    if (from != to) {
        const F32 factor = fahrenheit(to) ? kCelsiusToFahrenheit : kFahrenheitToCelsius;
        const MENU_LIMITS& range = sonar_rows::kTempOffset[0];
        const F32 scat =
            std::clamp(db_stored_f32(kSCAT, 0.0f) * factor, range.fMinimum, range.fMaximum);
        const F32 scax =
            std::clamp(db_stored_f32(kSCAX, 0.0f) * factor, range.fMinimum, range.fMaximum);
        H_DATABASE_bUpdateValueFloat(kSCAX, scax, P_NORMAL);
        H_DATABASE_bUpdateValueFloat(kSCAT, scat, P_NORMAL);
    }
    for (TEMP_SENSOR_CONTROL& s : s_sTempControl) {
        set_units(s, to);
        if (s.fcidCalibrationItem)
            s.fCalibration = db_stored_f32(s.fcidCalibrationItem, 0.0f);
        else if (s.bNetworkSensor)
            s.fCalibration = 0.0f;
    }
}

void new_calibration(FOURCHARID key, F32 value) {
    for (TEMP_SENSOR_CONTROL& s : s_sTempControl)
        if (s.fcidCalibrationItem == key) s.fCalibration = value;
}

void remote_reading(TEMP_SENSOR_INDEX i, const MESSAGE_NEW_DATA& n) {
    if (s_bNetworkFound || !n.bValid) return;
    TEMP_SENSOR_CONTROL& s = s_sTempControl[i];
    s.fTemperature = n.dbValue.fVal;
    s.bSensorFound = TRUE;
    vCheckForTemperatureAlarm(i);
}

// A network slot shows this unit's transducer or speed-sensor temperature
// when its source names this unit (by its MAC, plus 0x1000000 for the speed
// sensor); any other source is another unit's, which the sharing side feeds.
void T_TEMP_vSetNetworkSource(TEMP_SENSOR_INDEX i, U32 source) {
    if (!s_bNetworkFound) return;
    TEMP_SENSOR_CONTROL& s = s_sTempControl[i];
    s.u32NetworkSource = source;
    if (source == kNone) return;
    U32 mac = 0;
    BOOLEAN valid = FALSE;
    const bool own = H_DATABASE_bFetchU32(kSMAC, &mac, &valid, nullptr) && valid;
    const U32 low = source & 0x1FFFFFF;
    s.u32LocalSource = kNone;
    if (own && (low == mac || low == mac + 0x1000000)) {
        const TEMP_SENSOR_CONTROL& local = s_sTempControl[low == mac ? 0 : 1];
        s.u32LocalSource = low == mac ? 0 : 1;
        s.fcidCalibrationItem = local.fcidCalibrationItem;
        s.fCalibration = local.fCalibration;
        s.u16SimPosition = local.u16SimPosition;
    } else {
        s.fcidCalibrationItem = 0;
        s.fCalibration = 0.0f;
        s.u16SimPosition = 0;
    }
    s.eTempAlarmState = INITIAL_STATE;
    read_set_point(i);
    if (!s.bAlarmEnabled) vClearTemperatureAlarm(i);
    set_units(s, read_units());
}

// The alarm slider and readout of each network slot.
struct NetSlotMenu {
    ROW alarm;
    FOURCHARID box;
    LANG_TEXT* label;
};
const NetSlotMenu kNetMenus[4] = {
    {ROW::TEMP1_ALARM, kBTMP, &lang::Temp_1},
    {ROW::TEMP2_ALARM, kBTMX, &lang::Temp_2},
    {ROW::TEMP3_ALARM, kBRTP, &lang::Temp_3},
    {ROW::TEMP4_ALARM, kBRTX, &lang::Temp_4},
};

// The network slots' menus follow the count of temperature sources on the
// network: on a start over (or fewer sources) the local sensors' menus come
// back, then each new source's slot gets its alarm slider and readout.
void T_TEMP_vUpdateNetworkTempMenus(U32 count, BOOLEAN init) {
    if (init || count < s_u32NetworkTempCount) {
        for (U32 b = 0; b < 4; ++b) {
            s_sTempControl[SENSOR_TEMP1 + b].bMenusUp = FALSE;
            take_away(kNetMenus[b].alarm);
            H_DATABASE_vDeleteEntry(kNetMenus[b].box);
        }
        L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
        const BOOLEAN trans = s_sTempControl[SENSOR_TRANSDUCER].bSensorFound;
        const BOOLEAN paddle = s_sTempControl[SENSOR_PADDLEWHEEL].bSensorFound;
        if (trans || paddle) {
            declare(ROW::TEMP_ALARM);
            readout(kBTMP, kITMP, lang::Temperature);
        }
        if (trans && paddle) {
            declare(ROW::AUX_TEMP_ALARM);
            readout(kBTMX, kITMS, lang::Aux_Temperature);
        }
        s_u32NetworkTempCount = 0;
        for (U32 b = 0; b < 4; ++b) {
            U32 source = kNone;
            BOOLEAN valid = FALSE;
            if (H_DATABASE_bFetchU32(kSNT[b], &source, &valid, nullptr) && valid)
                T_TEMP_vSetNetworkSource(static_cast<TEMP_SENSOR_INDEX>(SENSOR_TEMP1 + b), source);
        }
    }
    if (s_bNetworkFound) {
        for (U32 b = s_u32NetworkTempCount; b < count && b < 4; ++b) {
            TEMP_SENSOR_CONTROL& s = s_sTempControl[SENSOR_TEMP1 + b];
            take_away(ROW::TEMP_ALARM);
            take_away(ROW::AUX_TEMP_ALARM);
            if (s.bMenusUp) continue;
            s.bMenusUp = TRUE;
            read_set_point(static_cast<TEMP_SENSOR_INDEX>(SENSOR_TEMP1 + b));
            register_item(s.fcidAlarmItem);
            declare(kNetMenus[b].alarm);
            readout(kNetMenus[b].box, s.fcidInfoItem, *kNetMenus[b].label);
            L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
        }
    }
    s_u32NetworkTempCount = count;
}

void point_of_sale(BOOLEAN on) {
    s_bPOS_mode = on;
    if (on) vSetDefaultSettings(TRUE);
}

void new_data(const MESSAGE_NEW_DATA& n) {
    if (!s_bStartDelayComplete &&
        H_TICK_u32ElapsedTime(s_u32StartMs, H_TICK_u32ReadFreeRunningTimerInMilliSeconds()) >
            kStartDelayMs)
        s_bStartDelayComplete = TRUE;
    const FOURCHARID k = n.FourCharId;
    if (k == kAD02 || k == kAD00) {
        if (n.bValid) new_adc_word(k == kAD02 ? 0 : 1, n.dbValue.u32Val);
    } else if (k == kSUTE) {
        if (n.bValid) unit_change(n.dbValue.u32Val == U_FAHRENHEIT ? U_FAHRENHEIT : U_CELSIUS);
    } else if (k == kSATM || k == kSATX || k == kSRTM || k == kSRTX) {
        new_set_point(k, n.bValid ? n.dbValue.fVal : 0.0f);
    } else if (k == kIRTP) {
        remote_reading(SENSOR_REMOTE_TRANSDUCER, n);
    } else if (k == kIRTS) {
        remote_reading(SENSOR_REMOTE_PADDLEWHEEL, n);
    } else if (k == kSCAT || k == kSCAX) {
        if (n.bValid) new_calibration(k, n.dbValue.fVal);
    } else if (k == kSFEF) {
        s_bNetworkFound = n.bValid && n.dbValue.u32Val != 0;
        T_TEMP_vUpdateNetworkTempMenus(0, TRUE);
    } else if (const FOURCHARID* p = std::find(std::begin(kSNT), std::end(kSNT), k);
               p != std::end(kSNT)) {
        T_TEMP_vSetNetworkSource(static_cast<TEMP_SENSOR_INDEX>(SENSOR_TEMP1 + (p - kSNT)),
                                 n.bValid ? n.dbValue.u32Val : kNone);
    } else if (k == kITMC) {
        const U32 count = n.bValid ? n.dbValue.u32Val : 0;
        T_TEMP_vUpdateNetworkTempMenus(count, count == 0);
    } else if (k == kCCST) {
        if (n.bValid) point_of_sale(n.dbValue.u32Val == STATE_POINT_OF_SALE);
    }
}

void handle_mail(GENERIC_MESSAGE* m) {
    if (s_bShutdown) return;
    switch (m->Cmd) {
    case CMD_ID_SHUTDOWN:
        temp_net_shutdown();
        s_bShutdown = TRUE;
        break;
    case CMD_ID_NEW_DATA:
        new_data(*reinterpret_cast<MESSAGE_NEW_DATA*>(m));
        break;
    case CMD_ID_RESET_POS:
        vSetDefaultSettings(TRUE);
        break;
    case CMD_ID_RUN_SYSTEM: {
        U32 state = 0;
        BOOLEAN valid = FALSE;
        if (H_DATABASE_bFetchU32(kCCST, &state, &valid, nullptr) && valid &&
            state == STATE_POINT_OF_SALE)
            point_of_sale(TRUE);
        H_DATABASE_bRegisterForDataWithConditions(kCCST, M_WTEMP, TRUE, FALSE, FALSE);
        break;
    }
    default:
        temp_net_handle_mail(m);
        break;
    }
}

// Waits for the first word of a local sensor, takes its time-out and
// publishes the first temperature.
void start_local_slot(TEMP_SENSOR_INDEX i, FOURCHARID adc) {
    init_slot(i);
    TEMP_SENSOR_CONTROL& s = s_sTempControl[i];
    U32 word = 0;
    BOOLEAN valid = FALSE;
    DB_ATTRIBUTES a{};
    while (!H_DATABASE_bFetchU32(adc, &word, &valid, &a) || !valid)
        L_CLOCK_Sleep(10);
    s.u32AdcTimeOut = a.u32TimeOut;
    s.fcidAlarmItem = kSlots[i].alarm;
    s.fcidCalibrationItem = kSlots[i].calibration;
    s.fCalibration = db_stored_f32(s.fcidCalibrationItem, 0.0f);
    read_set_point(i);
    new_adc_word(i, word);
    register_item(adc);
    register_item(s.fcidAlarmItem);
    register_item(s.fcidCalibrationItem);
}

// Remote alarm slider and readout of the linked unit's sensor.
void remote_sensor(BOOLEAN online, ROW alarm, FOURCHARID box, FOURCHARID item, LANG_TEXT* label) {
    if (online) {
        declare(alarm);
        readout(box, item, *label);
    } else {
        take_away(alarm);
        H_DATABASE_vDeleteEntry(box);
    }
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

// The user cancelled the alarm (alarm task): the linked unit cancels the same.
void vTemperatureAlarmCancelled(void) {
    send_gateway(GW_TP_Cancel_Temp_Alarm);
}
void vAuxTemperatureAlarmCancelled(void) {
    send_gateway(GW_TP_Cancel_Aux_Temp_Alarm);
}
void vRemoteTemperatureAlarmCancelled(void) {
    send_gateway(GW_TP_Cancel_Remote_Temp_Alarm);
}
void vRemoteAuxTemperatureAlarmCancelled(void) {
    send_gateway(GW_TP_Cancel_Remote_Aux_Temp_Alarm);
}

const AlarmKind& kind_of(TEMP_SENSOR_INDEX i) {
    static const AlarmKind kMain = {WATER_TEMPERATURE_ALARM, &lang::Temp_Alarm,
                                    vTemperatureAlarmCancelled};
    // Type 0 raises nothing when it is not the main sensor.
    static const AlarmKind kByType[NUMBER_OF_TEMP_SENSORS] = {
        {LEAST_IMPORTANT_ALARM, nullptr, nullptr},
        {AUX_WATER_TEMPERATURE_ALARM, &lang::Aux_Temp_Alarm, vAuxTemperatureAlarmCancelled},
        {REMOTE_WATER_TEMPERATURE_ALARM, &lang::Remote_Temp_Alarm,
         vRemoteTemperatureAlarmCancelled},
        {REMOTE_AUX_WATER_TEMPERATURE_ALARM, &lang::Remote_Aux_Temp_Alarm,
         vRemoteAuxTemperatureAlarmCancelled},
        {WATER_TEMPERATURE_ALARM, &lang::Temp1_Alarm, nullptr},
        {AUX_WATER_TEMPERATURE_ALARM, &lang::Temp2_Alarm, nullptr},
        {REMOTE_WATER_TEMPERATURE_ALARM, &lang::Temp3_Alarm, nullptr},
        {REMOTE_AUX_WATER_TEMPERATURE_ALARM, &lang::Temp4_Alarm, nullptr},
    };
    if (!s_bNetworkFound && main_sensor() == i) return kMain;
    return kByType[s_sTempControl[i].u8SensorType];
}

void vSetTemperatureAlarm(TEMP_SENSOR_INDEX i) {
    const AlarmKind& k = kind_of(i);
    const MBOX alarm = s_u32AlarmMailbox.load();
    if (!k.text || alarm == 0) return;
    auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_SET_MESSAGE)));
    m->header.Cmd = CMD_ID_SET_ALARM;
    m->Priority = k.priority;
    m->pMessageString = (*k.text)[nCurrentLanguage];
    m->InitialToneID = TONE_GENERAL_ALERT;
    m->pFunctionAlarmCancel = k.cancel;
    L_MBOX_Send(alarm, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

ALARM_PRIORITY clear_priority(TEMP_SENSOR_INDEX i) {
    if (!s_bNetworkFound && main_sensor() == i) return WATER_TEMPERATURE_ALARM;
    switch (s_sTempControl[i].u8SensorType) {
    case 2:
    case 6:
        return REMOTE_WATER_TEMPERATURE_ALARM;
    case 3:
    case 7:
        return REMOTE_AUX_WATER_TEMPERATURE_ALARM;
    case 4:
        return WATER_TEMPERATURE_ALARM;
    default:
        return AUX_WATER_TEMPERATURE_ALARM;
    }
}

void vClearTemperatureAlarm(TEMP_SENSOR_INDEX i) {
    MBOX alarm = s_u32AlarmMailbox.load();
    if (alarm == 0) alarm = db_task_mailbox(kTALR);
    if (alarm == 0) return;
    auto* m = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(ALARM_CLEAR_MESSAGE)));
    m->header.Cmd = CMD_ID_CLEAR_ALARM;
    m->Priority = clear_priority(i);
    L_MBOX_Send(alarm, &m->header.msghdr, MSG_PRIORITY_NORMAL, 0);
}

} // namespace

F32 t_temp_lookup(U32 u32AdcWord) {
    return s_fWaterTempLookup[(u32AdcWord / 64) & 1023];
}

TEMP_ALARM_STATE t_temp_alarm_step(TEMP_ALARM_STATE eState, F32 fTemp, F32 fSetPoint, F32 fWindow,
                                   F32 fHysteresis, BOOLEAN* pbRaise) {
    *pbRaise = FALSE;
    const F32 T = fTemp, S = fSetPoint, W = fWindow, H = fHysteresis;
    switch (eState) {
    case INITIAL_STATE:
        return T > S ? WAITING_TO_DROP_BELOW_SP : WAITING_TO_EXCEED_SP;
    case WAITING_TO_EXCEED_SP:
        if (T >= S - W) {
            *pbRaise = TRUE;
            return WAITING_TO_EXCEED_SP_PLUS_HYST;
        }
        return eState;
    case WAITING_TO_DROP_BELOW_SP:
        if (T < S + W) {
            *pbRaise = TRUE;
            return WAITING_TO_DROP_BELOW_SP_LESS_HYST;
        }
        return eState;
    case WAITING_TO_EXCEED_SP_PLUS_HYST:
        if (T > S + (W + H)) return WAITING_TO_DROP_BELOW_SP;
        if (T <= S - (W + H)) return WAITING_TO_EXCEED_SP;
        return eState;
    case WAITING_TO_DROP_BELOW_SP_LESS_HYST:
        if (T < S - (W + H)) return WAITING_TO_EXCEED_SP;
        if (T >= S + (W + H)) return WAITING_TO_DROP_BELOW_SP;
        return eState;
    default:
        return INITIAL_STATE;
    }
}

U32 t_temp_demo_word(U32 u32Phase) {
    const U32 p = u32Phase % kDemoPhases;
    return p < 240 ? 41600 - 6400 * p / 240 : 35200 + 6400 * (p - 240) / 240;
}

TempSlotView t_temp_slot(TEMP_SENSOR_INDEX eSlot) {
    const TEMP_SENSOR_CONTROL& s = s_sTempControl[eSlot];
    return {s.bSensorFound, s.eTempAlarmState, s.fTemperature,
            s.fCalibration, s.fcidAlarmItem,   s.fcidCalibrationItem};
}

BOOLEAN t_temp_serving(void) {
    return s_bServing;
}

void t_temp_forget(void) {
    s_bServing = FALSE;
    for (U32 n = 0; n < NUMBER_OF_TEMP_SENSORS; ++n)
        init_slot(static_cast<TEMP_SENSOR_INDEX>(n));
}

void t_temp_end_start_delay(void) {
    s_bStartDelayComplete = TRUE;
}

void temp_network_reading(TEMP_SENSOR_INDEX eSlot, F32 fCelsius) {
    if (eSlot < SENSOR_TEMP1 || eSlot > SENSOR_TEMP4) return;
    s_sTempControl[eSlot].fTemperature = fCelsius;
    vUpdateDatabaseNormal(eSlot);
}

F32 temp_local_celsius(U32 u32Sensor) {
    return u32Sensor <= SENSOR_PADDLEWHEEL ? s_sTempControl[u32Sensor].fTemperature : 0.0f;
}

BOOLEAN T_TEMP_bIsSensorPresent(U32 u32Sensor) {
    return u32Sensor < NUMBER_OF_TEMP_SENSORS ? s_sTempControl[u32Sensor].bSensorFound.load()
                                              : FALSE;
}

void T_TEMP_vRemoteTempSensorFound(BOOLEAN bOnline) {
    remote_sensor(bOnline, ROW::REMOTE_TEMP_ALARM, kBRTP, kIRTP, &lang::Remote_Temp);
}

void T_TEMP_vRemoteAuxTempSensorFound(BOOLEAN bOnline) {
    remote_sensor(bOnline, ROW::REMOTE_AUX_TEMP_ALARM, kBRTX, kIRTS, &lang::Remote_Aux_Temp);
}

void T_TEMP_vRemotelyCancelledTempAlarm(void) {
    vClearTemperatureAlarm(SENSOR_TRANSDUCER);
}

void T_TEMP_vRemotelyCancelledAuxTempAlarm(void) {
    vClearTemperatureAlarm(SENSOR_PADDLEWHEEL);
}

void T_TEMP_vRemotelyCancelledRemoteTempAlarm(void) {
    vClearTemperatureAlarm(SENSOR_REMOTE_TRANSDUCER);
}

void T_TEMP_vRemotelyCancelledRemoteAuxTempAlarm(void) {
    vClearTemperatureAlarm(SENSOR_REMOTE_PADDLEWHEEL);
}

void T_TEMP_vMain(void) {
    s_u32StartMs = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    s_bStartDelayComplete = FALSE;
    s_bShutdown = FALSE;
    s_bServing = FALSE;
    s_bPOS_mode = FALSE;
    s_u32LocalSensorsUp = 0;
    s_u32AlarmMailbox = 0;
    db_publish_task_mailbox(kTTEM, M_WTEMP, "Water Temperature Task Maibox");
    U32 v = 0;
    BOOLEAN valid = FALSE;
    s_bNetworkFound = H_DATABASE_bFetchU32(kSFEF, &v, &valid, nullptr) && valid && v != 0;
    register_item(kSFEF);
    v = 0;
    H_DATABASE_bFetchU32(kITMC, &v, nullptr, nullptr);
    s_u32NetworkTempCount = v;
    register_item(kITMC);
    vSetDefaultSettings(FALSE);
    register_item(kSUTE);
    for (U32 n = 0; n < NUMBER_OF_TEMP_SENSORS; ++n)
        init_slot(static_cast<TEMP_SENSOR_INDEX>(n));

    start_local_slot(SENSOR_TRANSDUCER, kAD02);
    start_local_slot(SENSOR_PADDLEWHEEL, kAD00);
    for (TEMP_SENSOR_INDEX i : {SENSOR_REMOTE_TRANSDUCER, SENSOR_REMOTE_PADDLEWHEEL}) {
        read_set_point(i);
        register_item(s_sTempControl[i].fcidAlarmItem);
        register_item(s_sTempControl[i].fcidInfoItem);
    }
    for (U32 n = SENSOR_TEMP1; n <= SENSOR_TEMP4; ++n) {
        read_set_point(static_cast<TEMP_SENSOR_INDEX>(n));
        register_item(s_sTempControl[n].fcidAlarmItem);
        register_item(kSNT[n - SENSOR_TEMP1]);
    }
    // Also applies the source selections.
    T_TEMP_vUpdateNetworkTempMenus(0, TRUE);

    if (!MODEL_bDomesticModel()) declare(ROW::UNITS_TEMP);

    while ((s_u32AlarmMailbox = db_task_mailbox(kTALR)) == 0)
        L_CLOCK_Sleep(1);
    // The sharing state is ready before the task counts as serving.
    temp_net_start();
    L_SEMA_Signal(SEMA_TEMP_INIT);
    s_bServing = TRUE;
    for (;;) {
        // Woken at least once a second until the sharing service is up.
        L_SEMA_WaitTicks(SEMA_MBOX_WTEMP, 1000);
        T_TEMP_SetupNetworkInterface();
        while (MSGHEADER* h = L_MBOX_Receive(M_WTEMP)) {
            auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
            handle_mail(g);
            if (g->Cmd == CMD_ID_GATEWAY_DATA)
                H_MEMORY_vFree(reinterpret_cast<GATEWAY_DATA_MESSAGE*>(h)->gwdata);
            H_MEMORY_vDumpMail(h);
        }
    }
}
