#include "app/CPhoneReachReport.h"

#include <utility>

CPhoneReachReport::CPhoneReachReport(std::string program, std::string address)
    : m_strProgram(std::move(program)), m_strAddress(std::move(address)) {}

std::string CPhoneReachReport::OnTry(int nError, const std::string& what) {
  const bool bFirst = !m_bTried;
  const int nLast = m_nLastError;
  m_bTried = true;
  m_nLastError = nError;
  if (!bFirst && nError == nLast) return std::string();
  if (nError == 0) {
    // Reached at the first try is the ordinary start: the message lines tell the rest.
    if (bFirst) return std::string();
    return m_strProgram + ": the phone at " + m_strAddress + " is reached";
  }
  return m_strProgram + ": the phone at " + m_strAddress + " cannot be reached (" + what + "); trying again";
}
