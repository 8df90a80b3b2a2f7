// The exceptions of the internet client library.
#pragma once

#include <string>
#include <utility>

#include "platform/rtl/exceptions.h"

QN_DECLARE_EXCEPTION(ENetError, Exception);
QN_DECLARE_EXCEPTION(ENetServerError, Exception);
QN_DECLARE_EXCEPTION(EMessageError, Exception);
QN_DECLARE_EXCEPTION(EMessageParserError, Exception);

// A failure of the socket library; Code is its Winsock error number, 0 for a failure without one
// (the library not loaded).
class EWinsockError : public Exception {
public:
  explicit EWinsockError(std::string message, int code = 0) : Exception(std::move(message)), Code(code) {}
  const char* ClassName() const noexcept override { return "EWinsockError"; }
  int Code = 0;
};

class ENetTimedOutError : public Exception {
public:
  ENetTimedOutError() : Exception("Operation timed out") {}
  const char* ClassName() const noexcept override { return "ENetTimedOutError"; }
};

class ENetCanceledError : public Exception {
public:
  ENetCanceledError() : Exception("Operation has been canceled") {}
  const char* ClassName() const noexcept override { return "ENetCanceledError"; }
};
