#include "engine/CorvaneEngine.h"

void CorvaneEngine_EndResProgress() {
  ResProgressEndFlag = 1;
}

void CorvaneEngine_QuitSequencer() {
  g_CorvaneChannelContext.m_bSysInitQuit = 1;
}

void CorvaneEngine_ClearAuthFailLogged() {
  g_bAuthFailLogged = 0;
}

void CorvaneEngine_SetUsbIn(int bUsbIn) {
  g_CorvaneAppFlags.m_bUsbIn = bUsbIn;
}

void CorvaneEngine_SetPhoneForeground(int bForeground) {
  g_CorvaneAppFlags.m_bPhoneForeground = bForeground;
}

void CorvaneEngine_SetWindowShown(int bShown) {
  g_CorvaneAppFlags.m_bWindowShown = bShown;
}

int CorvaneEngine_SetCalling(int bCalling) {
  return g_CorvaneAppFlags.m_bCalling.exchange(bCalling);
}

int CorvaneEngine_GetConnectCount() {
  return g_nConnectCount.load();
}

void CorvaneEngine_RestoreConnectCount(int count) {
  g_nConnectCount = count;
}

void CorvaneEngine_ConnectStatisticsSent() {
  g_CorvaneEngineSession.m_Statistics.ResetAfterSend();
}
