// What the application shell may ask of the engine and do with it: the one engine header the
// root window and the screens include.
//
// Ask: the shell's flags (g_CorvaneAppFlags), the phone's reported size and rates
// (g_nVideoWidth, g_nVideoHeight, g_nPhoneFrameRate), the connect statistics
// (g_ConnectStatRecord, g_bStatisticsSent, the connect count), the picture surface
// (DibBmp::GetInstance), the channel mask, whether video data came (IsVideoDataReceived) and
// whether the phone's link and its channels are up.
// Do: run the engine's life (g_CorvaneEngineSession: Init, Start, Stop, Join, Destroy), wake the
// sequencer (g_hEventInit, g_hEventReconnect), send through the sender (CorvaneSendData), change
// the engine's words through the requests below, and the link calls the shell makes itself
// (below). Every registered message the engine posts is in CorvaneWindowMessages.h; the engine's
// console lines go through EngineLog.
//
// The shell reads the engine's words and writes none of them: each change it needs is a request
// here, named for what is asked, and the engine's own code keeps using the word.
// (tools/layercheck.py names any line of app/ that writes one.)
#pragma once

#include "engine/CorvaneEngineSession.h"
#include "engine/CorvaneFrame.h"
#include "engine/CorvaneSendData.h"
#include "engine/CorvaneWindowMessages.h"
#include "engine/DibBmp.h"
#include "engine/CorvanePicture.h"
#include "engine/EngineLog.h"
#include "engine/HuInfo.h"
#include "engine/SystemInitThread.h"

// ---- The root window and the connection screen, on the UI thread.
// The screen's resource progress ended (ResProgressEndFlag).
void CorvaneEngine_EndResProgress();
// The sequencer ends at its next check (its quit flag), ahead of the engine's Stop: the close
// button ends the screen, and with it the program, while an attempt may still be running.
void CorvaneEngine_QuitSequencer();
// The phone left USB: the next phone that fails to authorise is written to the error log again
// (g_bAuthFailLogged).
void CorvaneEngine_ClearAuthFailLogged();
// The shell's flags (g_CorvaneAppFlags), each written by the UI thread alone.
void CorvaneEngine_SetUsbIn(int bUsbIn);
void CorvaneEngine_SetPhoneForeground(int bForeground);
void CorvaneEngine_SetWindowShown(int bShown);
// The calling flag set to bCalling; what it was before.
int CorvaneEngine_SetCalling(int bCalling);

// ---- The connect statistics (g_nConnectCount, g_ConnectStatRecord, g_bStatisticsSent).
// The connect count: the sequencer adds one per attempt; the root window restores it from
// "Connect.log" at its start and saves it there at its end.
int CorvaneEngine_GetConnectCount();
void CorvaneEngine_RestoreConnectCount(int count);
// The statistics timer sent them: the count and the record start again, and the next wake-up of
// the sequencer counts once more.
void CorvaneEngine_ConnectStatisticsSent();

// The shell's own calls into the phone link, by the link's own names:
// - the link's answers, Corvane_Adb_IsConnected and Corvane_Adb_IsChannelConnected; every channel
//   closed by Corvane_Adb_TcpDisconnect(kAdbAllChannels) when the phone side went away while USB
//   stayed in; the phone app's start asked for again by Corvane_Adb_Shell(kAdbAppStartService)
//   ("btn_calling_hide", the reconnect buttons);
// - the driver's installation: the program's start-up marks its first start (which unloads
//   "ADB1:") and registers the driver; the connection screen switches the USB mass-storage client
//   off while a phone is projected, and the root window back on at its end.
#include "phonelink/CorvaneAdb.h"
#include "phonelink/DriverInstall.h"
