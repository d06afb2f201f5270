#pragma once
// Writes buffers to a file descriptor in order on a thread of its own, so
// that the thread filling them goes on meanwhile: the decoder's own thread
// then spends no time in the system's copying of the file's bytes. At most
// one buffer waits while another is written.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ish {

class BackgroundWriter {
 public:
  // Writes to `fd`, which stays open for as long as the writer lives.
  explicit BackgroundWriter(int fd);
  ~BackgroundWriter();  // waits for what was handed over
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Takes the bytes of `buffer` to write, waiting while one buffer already
  // waits; `buffer` comes back empty, with room kept from an earlier one.
  void write(std::vector<unsigned char>& buffer);
  // The same for bytes whose room is not worth keeping (a large buffer
  // handed over once): it is given back once they are written, and
  // `bytes` comes back empty, without room.
  void write_once(std::vector<unsigned char>& bytes);
  // Returns once everything handed over is written; false with `error`
  // set (the first write's that failed) when not all of it could be.
  bool wait(std::string& error);

 private:
  void run();
  void queue(std::vector<unsigned char>& buffer, bool keep_room);

  int m_fd;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<unsigned char> m_queued;
  std::vector<unsigned char> m_spare;
  bool m_has_queued = false;
  bool m_keep_queued = true;  // the queued buffer's room becomes the spare
  bool m_busy = false;
  bool m_stop = false;
  std::string m_error;
  std::thread m_thread;  // last: started once the rest is ready
};

}  // namespace ish
