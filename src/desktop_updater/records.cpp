/*
 * Builds the updater's JSON by hand with a fixed key order and no spaces. Free text goes through
 * append_json_string, while numbers and fixed names are written directly because they need no
 * escaping.
 */
#include "desktop_updater/records.h"

#include <cstdio>

namespace quillo::desktop_updater {

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

std::string desktop_update_info_to_json(const DesktopUpdateInfo& info) {
  std::string out = "{\"version\":";
  append_json_string(out, info.version);
  out += ",\"notes\":";
  if (info.notes)
    append_json_string(out, *info.notes);
  else
    out += "null";
  out += '}';
  return out;
}

std::string encode_json_response(std::optional<DesktopUpdateInfo> info) {
  return info ? desktop_update_info_to_json(*info) : "null";
}

std::string desktop_update_event_to_json(const DesktopUpdateEvent& event) {
  struct Writer {
    std::string operator()(const DownloadStarted& started) const {
      return "{\"event\":\"started\",\"data\":{\"contentLength\":" +
             (started.content_length ? std::to_string(*started.content_length) : std::string("null")) + "}}";
    }
    std::string operator()(const DownloadProgress& progress) const {
      return "{\"event\":\"progress\",\"data\":{\"chunkLength\":" + std::to_string(progress.chunk_length) + "}}";
    }
    std::string operator()(const DownloadFinished&) const { return "{\"event\":\"finished\"}"; }
  };
  // The visitor needs an overload for each alternative, so a new event type does not compile until
  // its JSON form is added to Writer.
  return std::visit(Writer{}, event);
}

}  // namespace quillo::desktop_updater
