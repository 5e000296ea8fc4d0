#pragma once
// The file sink behind the log, for a test that stands in a sink of its own (one that
// fails, say) where OpenFile would put the rotating file.
#include <spdlog/sinks/sink.h>

#include <memory>
#include <string>

namespace vt::log {

// `path` is the name the log's own lines give the file.
void OpenSink(std::shared_ptr<spdlog::sinks::sink> sink, const std::string& path);

}  // namespace vt::log
