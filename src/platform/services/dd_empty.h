// Drivers of hardware that this board does not have. They keep their names
// and arguments so callers stay as they are; every one returns at once
// without effect (reads return 0, which nobody uses).
#pragma once

#include "core/runtime/types.h"

// Accessory power (dd_accpower).
void DD_ACCPOWER_vPowerOn(void);
void DD_ACCPOWER_vPowerOff(void);
// Analogue converter (dd_adc).
void DD_ADC_vStartConversion(U8 u8Channel);
U16 DD_ADC_u16Read(void);
void DD_ADC_vPrepareForDMA(void);
void DD_ADC_vWaitForConversionReady(void);
// Band-pass filter (dd_bpf).
void DD_BPF_vSetupPin(void);
void DD_BPF_vSetHigh(void);
void DD_BPF_vSetLow(void);
// Cache (dd_cache).
void DD_CACHE_vSetNonCacheableArea0(void* pStart, void* pEnd);
void DD_CACHE_vResetNonCacheableArea0(void);
void DD_CACHE_vSetNonCacheableArea1(void* pStart, void* pEnd);
void DD_CACHE_vResetNonCacheableArea1(void);
void DD_CACHE_vFlush(void);
void DD_CACHE_vEnable(void);
void DD_CACHE_vDisable(void);
// Interrupt controller (dd_isr).
typedef void (*ISR_FP)(void);
void DD_ISR_vInit(void);
void DD_ISR_vClearAllpendingInterrupts(void);
void DD_ISR_vClearPendingEINTs(U32 u32Mask);
void DD_ISR_vEnableInterrupt(U32 u32Mask);
void DD_ISR_vEnableSubInterrupt(U32 u32Mask);
void DD_ISR_vEnableExtInterrupt(U32 u32Mask);
void DD_ISR_vDisableInterrupt(U32 u32Mask);
void DD_ISR_vDisableSubInterrupt(U32 u32Mask);
void DD_ISR_vDisableExtInterrupt(U32 u32Mask);
void DD_ISR_vMakeFIQ(U32 u32Mask);
void DD_ISR_vMakeIRQ(U32 u32Mask);
void DD_ISR_vSetInterruptVector(U32 u32Number, ISR_FP pfnHandler);
void DD_ISR_vSetSubInterruptVector(U32 u32Number, ISR_FP pfnHandler);
void DD_ISR_vSetExtInterruptVector(U32 u32Number, ISR_FP pfnHandler);
void DD_ISR_vFIQMasterEnable(void);
void DD_ISR_vFIQMasterDisable(void);
// Keypad scan (dd_keyboard): the keypad is an input device now.
void DD_KEYBOARD_vPhasedScan(void);
// Panel power and pins (dd_lcd).
void DD_LCD_vSetupPins(void);
void DD_LCD_vDisplayPowerOff(void);
void DD_LCD_vDisplayPowerOn(void);
void DD_LCD_vLCDPowerOff(void);
void DD_LCD_vLCDPowerOn(void);
void DD_LCD_vEnable(void);
void DD_LCD_vDisable(void);
void DD_LCD_vDisplayOff(void);
void DD_LCD_vDisplayOn(void);
void DD_LCD_vSetVCom(U8 u8Value);
// Low-power pins (dd_lpm).
void DD_LPM_vClearLPM(void);
void DD_LPM_vSetLPM(void);
void DD_LPM_vHighImpedanceLPM(void);
// Receiver mute pin (dd_mute).
void DD_MUTE_vSetupPin(void);
// Stepper motor of a rotating transducer (dd_ppi_motor).
void DD_PPI_MOTOR_vInitialize(void);
void DD_PPI_MOTOR_vStep(U8 u8CounterClockwise, U32 u32Delay);
void DD_PPI_MOTOR_vGoToHome(void);
void DD_PPI_MOTOR_vStartMSSISwitchControl(void);
void DD_PPI_MOTOR_vSetEN(BOOLEAN bEnable);
void DD_PPI_MOTOR_vSetupSteps(U32 u32Steps);
// Steps asked of the motor so far: there is no motor, the count shows what
// it would have made.
U32 dd_ppi_motor_steps_made(void);
// PWM outputs and their timers (dd_pwm).
void DD_PWM_vInitPrescalers(void);
void DD_PWM_vInitTimer0_1(void);
void DD_PWM_vInitTimer2_3_4(void);
void DD_PWM_vInitDeadZone(U8 u8DeadZone);
void DD_PWM_vSetupPWM0(U32 u32Frequency, F32 fDutyCycle);
void DD_PWM_vSetupPWM1(U32 u32Frequency, F32 fDutyCycle);
void DD_PWM_vSetupPWM2(U32 u32Frequency, F32 fDutyCycle);
void DD_PWM_vSetupPWM3(U32 u32Frequency, F32 fDutyCycle);
void DD_PWM_vStopPWM0(void);
void DD_PWM_vStopPWM1(void);
void DD_PWM_vStopPWM2(void);
void DD_PWM_vStopPWM3(void);
void DD_PWM_vMaxPWM0(void);
void DD_PWM_vMaxPWM1(void);
void DD_PWM_vMaxPWM2(void);
void DD_PWM_vMaxPWM3(void);
void DD_PWM_vMinPWM0(void);
void DD_PWM_vMinPWM1(void);
void DD_PWM_vMinPWM2(void);
void DD_PWM_vMinPWM3(void);
BOOLEAN DD_PWM_bSpecifyPWM0(U32 u32Frequency, F32 fDutyCycle);
BOOLEAN DD_PWM_bSpecifyPWM1(U32 u32Frequency, F32 fDutyCycle);
BOOLEAN DD_PWM_bSpecifyPWM2(U32 u32Frequency, F32 fDutyCycle);
BOOLEAN DD_PWM_bSpecifyPWM3(U32 u32Frequency, F32 fDutyCycle);
void DD_PWM_vCalculateCounts(U32 u32Frequency, F32 fDutyCycle, U32* pu32Period, U32* pu32Compare);
// Receiver selection (dd_recselect).
void DD_RECSELECT_vSetupPins(void);
void DD_RECSELECT_vDualBeam(void);
void DD_RECSELECT_vLeftBeam(void);
void DD_RECSELECT_vRightBeam(void);
void DD_RECSELECT_v800KHzBeam(void);
