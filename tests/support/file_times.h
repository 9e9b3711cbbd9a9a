#pragma once
// Time stamps for tests on host files: local times as DOS stores them, and setting a file's
// modification time.

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include <gtest/gtest.h>

namespace test_support {

inline time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

inline void SetMtime(const std::string& path, time_t t) {
  timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

}  // namespace test_support
