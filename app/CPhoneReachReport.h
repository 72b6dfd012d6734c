// What a person who started a program by hand is told about the phone's address, beside the log:
// a line when the phone cannot be reached, said again only when the reason changes (the link
// tries every second, and one line a try would bury the log), and a line when the phone is
// reached after such a failure. The link's connection thread asks, one try at a time.
#pragma once

#include <string>

class CPhoneReachReport {
 public:
  CPhoneReachReport(std::string program, std::string address);

  // The line for the outcome of one try (error 0: reached; else the system's error number and
  // the same in words), or an empty string when nothing changed since the last try.
  std::string OnTry(int nError, const std::string& what);

 private:
  std::string m_strProgram;
  std::string m_strAddress;
  bool m_bTried = false;
  int m_nLastError = 0;
};
