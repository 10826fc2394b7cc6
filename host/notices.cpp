#include "host/notices.h"

#include <cstdio>

#include "platform/clock.h"

namespace {
std::string noticeText;
uint32_t noticeShownAt = 0;
}  // namespace

void ShowNotice(const std::string& text) {
  noticeText = text;
  noticeShownAt = TickCount();
}

void ReportFailure(const std::string& text) {
  std::fprintf(stderr, "tavrix: %s\n", text.c_str());
  ShowNotice(text);
}

std::string CurrentNotice(uint32_t now) {
  if (noticeText.empty() || now - noticeShownAt >= kNoticeMilliseconds) return {};
  return noticeText;
}

void ClearNotice() { noticeText.clear(); }
