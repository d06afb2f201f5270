#pragma once
// What a call that can fail returns: its value, or the reason it failed,
// in words the user can be shown ("No such file or directory"). The reason
// is made where the failure happens, from what the system said then, so no
// caller reads errno or the last error of the host later.

#include <optional>
#include <string>
#include <utility>

namespace platform {

// The reason of a failure, on its way into a Result of any type.
struct Failure {
  std::string reason;
};

inline Failure failure(std::string reason) { return Failure{std::move(reason)}; }

// A value of type T, or a failure with its reason.
template <class T>
class [[nodiscard]] Result {
 public:
  // Implicit both ways, so that a function returns its value or
  // failure("why") as it stands.
  Result(T value) : m_value(std::move(value)) {}
  Result(Failure failed) : m_error(std::move(failed.reason)) {}

  bool ok() const { return m_value.has_value(); }
  explicit operator bool() const { return ok(); }

  // The value; only when ok().
  T& value() & { return *m_value; }
  const T& value() const& { return *m_value; }
  T&& value() && { return std::move(*m_value); }
  T& operator*() & { return *m_value; }
  const T& operator*() const& { return *m_value; }
  T* operator->() { return &*m_value; }
  const T* operator->() const { return &*m_value; }

  // The reason; empty when ok().
  const std::string& error() const { return m_error; }

 private:
  std::optional<T> m_value;
  std::string m_error;
};

// Success without a value, or a failure with its reason.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failed) : m_ok(false), m_error(std::move(failed.reason)) {}

  bool ok() const { return m_ok; }
  explicit operator bool() const { return m_ok; }
  const std::string& error() const { return m_error; }

 private:
  bool m_ok = true;
  std::string m_error;
};

}  // namespace platform
