#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/net/HttpClient.h"
#include "support/LoopbackServer.h"

namespace tc::test {

/// A client wired to a loopback server, recording every trace line.
class HttpClientFixture : public ::testing::Test {
 protected:
  HttpClientFixture() {
    client.onTrace = [this](const std::string& url, const std::string& outcome) {
      traces.emplace_back(url, outcome);
    };
  }

  /// Polls as the frame loop would until the request is done; the deadline only guards
  /// against a hang on a loaded machine.
  void finish(const std::shared_ptr<WebRequest>& request) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!request->isDone() && std::chrono::steady_clock::now() < deadline) {
      client.poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(request->isDone()) << request->url();
  }

  std::shared_ptr<WebRequest> fetchText(const std::string& path) {
    auto request = client.getText(server.url(path));
    finish(request);
    return request;
  }

  LoopbackServer server;  // declared first: outlives the client's connections
  HttpClient client;
  std::vector<std::pair<std::string, std::string>> traces;
};

}  // namespace tc::test
