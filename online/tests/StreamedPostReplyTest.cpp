// Reading the service's HTTP reply to a streamed upload, as it arrives in pieces: lengths, chunked
// bodies, interim replies, bodies that end with the connection, and bytes that are no reply.
#include "online/internal/StreamedFormPost.h"

#include <gtest/gtest.h>

namespace {

// "closed" tells the parser that no more bytes will come. "state" is the expected result: 1 for a
// complete reply, 0 while more bytes are needed, -1 when the bytes can't become a valid reply.
struct ReplyCase {
  const char* what;
  QByteArray bytes;
  bool closed;
  int state;
  int status;
  QByteArray body;
};

TEST(StreamedPostReply, ReadsCompleteRepliesOnly) {
  // The same 6 of 11 body bytes give 0 while the connection is open and -1 once it is closed;
  // without a length the close is what completes the body, giving 1. In the chunked reply "4;x=1"
  // announces 4 bytes, the part after the semicolon being ignored, the next chunk adds 3, and the
  // chunk of size 0 ends a body of 7 bytes.
  const ReplyCase cases[] = {
      {"content length", "HTTP/1.1 201 Created\r\nContent-Length: 11\r\n\r\n{\"uid\":\"a\"}", false, 1, 201,
       "{\"uid\":\"a\"}"},
      {"length header in any case", "HTTP/1.1 400 Bad\r\ncontent-length:  2\r\n\r\n{}", false, 1, 400, "{}"},
      {"body still coming", "HTTP/1.1 201 Created\r\nContent-Length: 11\r\n\r\n{\"uid\"", false, 0, 0, ""},
      {"body cut by the close", "HTTP/1.1 201 Created\r\nContent-Length: 11\r\n\r\n{\"uid\"", true, -1, 0,
       ""},
      {"headers still coming", "HTTP/1.1 201 Created\r\nContent-Le", false, 0, 0, ""},
      {"interim reply skipped",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\n{}", false, 1, 201,
       "{}"},
      {"chunked",
       "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n4;x=1\r\n{\"ui\r\n3\r\nd\"}\r\n0\r\n\r\n",
       false, 1, 201, "{\"uid\"}"},
      {"chunked, last chunk missing", "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n",
       false, 0, 0, ""},
      {"chunk of a bad size",
       "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n", false, -1, 0, ""},
      {"no length: the body ends with the connection", "HTTP/1.0 502 Bad Gateway\r\n\r\nupstream down", true,
       1, 502, "upstream down"},
      {"no length, connection open", "HTTP/1.0 502 Bad Gateway\r\n\r\nupstream", false, 0, 0, ""},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, 1, 204, ""},
      {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", false, -1, 0, ""},
      {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", false, -1, 0, ""},
      {"closed before any reply", "", true, -1, 0, ""},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset for each case, so that a status or body left by an earlier reply can't satisfy this
    // one.
    int status = 0;
    QByteArray body;
    EXPECT_EQ(streamedpost::ParseReply(c.bytes, c.closed, status, body), c.state);
    // Status and body count only for a complete reply; the 0 and empty body in the other rows are
    // not compared.
    if (c.state == 1) {
      EXPECT_EQ(status, c.status);
      EXPECT_EQ(body, c.body);
    }
  }
}

}  // namespace
