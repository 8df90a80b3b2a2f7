// The Windows CGI front end: profiles written by the tests, replies read from the output file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine_fixture.h"
#include "platform/rtl/file_io.h"
#include "platform/sys/files.h"
#include "platform/rtl/string_list.h"
#include "server/engine/cgi_win_engine.h"
#include "server/engine/request_api.h"
#include "tests/pipe_watchdog.h"

namespace {

class CGIWinEngineTest : public EngineFixture {
protected:
  // Writes a profile with the given sections (after [System] with the output file) and runs it.
  std::string RunProfile(TCGIWinEngine& Engine, const std::string& Sections) {
    // The profile and reply paths are fixed inside Folder, so each call overwrites the previous
    // request.ini and reply.out, and a test sees only the latest reply.
    const std::string profile = Folder + "/request.ini";
    // The caller's Sections text follows the Content File line directly, so any key it gives
    // before its own header still lands in [System]. The GET test relies on this to set Executable
    // Path.
    WriteWholeFile(profile, "[System]\r\nOutput File=" + Folder + "/reply.out\r\nContent File=" + Folder +
                                "/content.bin\r\n" + Sections);
    Engine.RunProfile(profile);
    // The reply is read as soon as RunProfile returns, so the engine must have finished writing
    // the output file by then.
    return ReadWholeFile(Folder + "/reply.out");
  }

  // Mode defaults to ServerMode. The handler is moved into OnExecRequest, so the returned settings
  // own it.
  static TCGIEngineSettings Settings(TExecRequestEvent Handler, TCGIMode Mode = ServerMode) {
    TCGIEngineSettings settings;
    settings.CGIMode = Mode;
    settings.OnExecRequest = std::move(Handler);
    return settings;
  }
};

// Going by these expectations, sections and keys are trimmed and case-insensitive, and text after
// "]" is ignored. A lone CR, a lone LF and CRLF each end a line. A repeated header reopens the
// same section, and a key of that length is dropped. Sections() keeps first-appearance order in
// upper case, and an empty section is still listed. Keys() returns upper-case names in sorted
// order, not insertion order.
TEST(CGIIniFileTest, SectionsKeysAndLines) {
  std::string text =
      "  [cgi]  ]\r\nRequest Method = POST \r\n"
      "\tquery string=a=1&b=2\n"            // LF alone ends a line too; the value keeps its "="
      "[CGI]\rremote address=10.0.0.1\r\n"  // a repeated section is the same section
      "no equals sign here\r\n"
      "a key much longer than thirty-two characters=lost\r\n"
      "orphan\r\n[Empty]\r\n";
  // No fixed limits: many sections and a very long line.
  for (int i = 0; i < 80; ++i) text += "[S" + std::to_string(i) + "]\r\nK=" + std::to_string(i) + "\r\n";
  text += "[Long]\r\nValue=" + std::string(10000, 'v') + "\r\n";
  auto ini = TCGIIniFile::FromText(text);
  EXPECT_EQ(ini->ReadString("CGI", "REQUEST METHOD"), "POST");
  // The section name passed in is trimmed too, so " cgi " finds [CGI].
  EXPECT_EQ(ini->ReadString(" cgi ", "query string"), "a=1&b=2");
  EXPECT_EQ(ini->ReadString("Cgi", "Remote Address"), "10.0.0.1");
  EXPECT_FALSE(ini->ValueExists("CGI", "A KEY MUCH LONGER THAN THIRTY-TWO CHARACTERS"));
  EXPECT_EQ(ini->ReadString("S79", "K"), "79");
  EXPECT_EQ(ini->ReadString("Long", "Value").size(), 10000u);
  ASSERT_GE(ini->Sections().size(), 3u);
  EXPECT_EQ(ini->Sections()[0], "CGI");
  EXPECT_EQ(ini->Sections()[1], "EMPTY");
  EXPECT_EQ(ini->Keys("cgi"), (std::vector<std::string>{"QUERY STRING", "REMOTE ADDRESS", "REQUEST METHOD"}));
  // A missing profile throws EFOpenError from the constructor rather than yielding an empty file.
  EXPECT_THROW(TCGIIniFile("/nonexistent/profile.ini"), EFOpenError);
}

// The expected reply starts with the content-type header and a blank line, with no HTTP status
// line. Each WriteString call then adds CRLF after its text.
TEST_F(CGIWinEngineTest, GetRequestAnswersIntoTheOutputFileWithoutStatusLine) {
  TCGIWinEngine engine(nullptr, Settings([](TObject*) {
    std::string value;
    // GetField percent-decodes the query value, so "Ann%20Lee" comes back as "Ann Lee".
    GetField("name", "-", value);
    WriteString("<p>" + value);
    GetField("missing", "dflt", value);
    WriteString(value);
    // The underscore in "Remote_Address" matches the space in the profile key "Remote Address".
    GetVariable("Remote_Address", value);
    WriteString(value);
    // Executable Path is found because it was written into the [System] section.
    GetVariable("executable path", value);
    WriteString(value);
    // The cookie comes from [Extra Headers] and the user agent from [Accept].
    GetCookie(value);
    WriteString(value);
    GetUserAgent(value);
    WriteString(value);
    // A non-numeric Content Length ("abc") is reported as 0.
    WriteString(std::to_string(GetContentLength()));
  }));
  const std::string reply = RunProfile(engine,
                                       "Executable Path=/cgi/qnserver.exe\r\n"
                                       "[CGI]\r\nRequest Method=GET\r\nQuery String=name=Ann%20Lee&x=1\r\n"
                                       "Remote Address=10.1.2.3\r\nContent Length=abc\r\n"
                                       "[Extra Headers]\r\nCookie=s=42\r\n[Accept]\r\nUser Agent=QN_LIST\r\n");
  EXPECT_EQ(reply, "content-type:text/html\r\n\r\n<p>Ann Lee\r\ndflt\r\n10.1.2.3\r\n/cgi/qnserver.exe\r\ns=42\r\n"
                   "QN_LIST\r\n0\r\n");
}

// Fields come from the [Form Literal], [Form File] and [Form External] sections.
TEST_F(CGIWinEngineTest, PostFieldsFromTheFormSections) {
  WriteWholeFile(Folder + "/external.txt", "0123456789 and more");
  std::string names;
  TCGIWinEngine engine(nullptr, Settings([&](TObject*) {
    std::string value;
    for (const char* name : {"TITLE", "MULTI", "UPLOAD", "BIG", "BROKEN"}) {
      GetField(name, "(none)", value);
      // WriteText adds no CRLF. In the expected reply its text comes before the content-type
      // header, which follows it with the blank line.
      WriteText(std::string(name) + "=" + value + "|");
    }
    auto list = GetCurrentEngine()->GetFieldNames();
    for (int i = 0; i < list->Count(); ++i) names += list->Strings(i) + ",";
  }));
  const std::string reply = RunProfile(
      engine, "[CGI]\r\nRequest Method=POST\r\nContent Length=12\r\n"
              "[Form Literal]\r\nTitle=First\r\nMulti=a\r\nMulti_1=b\r\nMulti_2=c\r\nMulti_x=y\r\n"
              "[Form File]\r\nUpload=[C:\\tmp\\up.bin] 12 image/gif binary [p.gif]\r\n"
              "[Form External]\r\nBig=" + Folder + "/external.txt 10\r\nBroken=" + Folder + "/none.txt 5\r\n");
  // Multi, Multi_1 and Multi_2 are joined with CRLF into one value, while Multi_x stays a separate
  // field. A [Form File] value is returned unchanged. An external entry "path 10" yields the first
  // 10 bytes of that file, and a missing external file falls back to the default.
  EXPECT_EQ(reply,
            "TITLE=First|MULTI=a\r\nb\r\nc|UPLOAD=[C:\\tmp\\up.bin] 12 image/gif binary [p.gif]|"
            "BIG=0123456789|BROKEN=(none)|content-type:text/html\r\n\r\n");
  // Field names are listed with the literal keys sorted and the numbered continuations absorbed,
  // then the file and external fields in profile order.
  EXPECT_EQ(names, "MULTI,MULTI_X,TITLE,UPLOAD,BIG,BROKEN,");
}

// The content file body is 6 + 43 + 4 + 7 + 8 = 68 bytes. Those are the opening boundary line, the
// disposition line, the blank line, "hello" with its CRLF, and the closing boundary. The profile's
// Content Length of 68 matches that size.
TEST_F(CGIWinEngineTest, MultipartContentFileGivesTheFields) {
  WriteWholeFile(Folder + "/content.bin",
                 "--zz\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n--zz--\r\n");
  TCGIWinEngine engine(nullptr, Settings([](TObject*) {
    std::string value;
    GetField("note", "-", value);
    WriteString("<b>" + value);
  }));
  // Content File comes from the [System] section that RunProfile writes, and the boundary is taken
  // from Content Type.
  const std::string reply = RunProfile(engine,
                                       "[CGI]\r\nRequest Method=POST\r\nContent Length=68\r\n"
                                       "Content Type=multipart/form-data; boundary=zz\r\n");
  EXPECT_EQ(reply, "content-type:text/html\r\n\r\n<b>hello\r\n");
}

// OnLastExecRequest is expected only when the request handler completes in NormalMode. A handler
// exception is caught and logged rather than thrown out of RunProfile.
TEST_F(CGIWinEngineTest, LastRequestEventOnlyInNormalModeAndErrorsGoToTheLog) {
  int last = 0;
  TCGIEngineSettings normal = Settings([](TObject*) { throw Exception("handler failed"); }, NormalMode);
  normal.OnLastExecRequest = [&](TObject*) { ++last; };
  TCGIWinEngine engine(nullptr, normal);
  const std::string reply = RunProfile(engine, "[CGI]\r\nRequest Method=GET\r\n");
  EXPECT_EQ(last, 0);  // the handler raised before it
  EXPECT_NE(Log().find("Unhandled exception : handler failed"), std::string::npos);
  // A failed handler leaves nothing in the output file.
  EXPECT_EQ(reply, "");

  // The handler and the mode are public members, so they can be swapped between requests on one
  // engine.
  engine.OnExecRequest = [](TObject*) { WriteString("<i>ok"); };
  EXPECT_EQ(RunProfile(engine, "[CGI]\r\nRequest Method=GET\r\n"), "content-type:text/html\r\n\r\n<i>ok\r\n");
  EXPECT_EQ(last, 1);
  engine.CGIMode = ServerMode;
  RunProfile(engine, "[CGI]\r\nRequest Method=GET\r\n");
  EXPECT_EQ(last, 1);

  // A missing profile is also only logged, naming the path in the message.
  engine.RunProfile(Folder + "/missing.ini");
  EXPECT_NE(Log().find("Unhandled exception : Cannot open file \"" + Folder + "/missing.ini\""), std::string::npos);
}

}  // namespace

namespace {

// The echo program (ServerMode) copied into the test folder, started by a web server with a
// profile path and no CGI environment: it queues the profile for a resident instance, which it
// starts, and ends when the reply is in the output file.
class CGIWinHandoverTest : public CGIWinEngineTest {
protected:
  // The built echo program is copied into Folder as qnserver.exe. The queue file name and the
  // resident's command line are derived from this path.
  void SetUp() override {
    CGIWinEngineTest::SetUp();
    const std::string built = std::string(QN_BINARY_DIR) + "/tests/server/engine/engine_echo";
    // access with X_OK fails if the engine_echo target was not built first.
    ASSERT_EQ(::access(built.c_str(), X_OK), 0) << "build the engine_echo target first";
    Program = Folder + "/qnserver.exe";
    WriteWholeFile(Program, ReadWholeFile(built));
    ASSERT_EQ(::chmod(Program.c_str(), 0755), 0);
  }
  void TearDown() override {
    // Removing the queue ends the resident at its next tick.
    ::unlink((Folder + "/Temp/qnserver.exe_S").c_str());
    // The loop polls up to 100 times at 20 ms each, so it waits about 2 s for the resident to go
    // before the test fails.
    for (int i = 0; i < 100 && ResidentRuns(); ++i) usleep(20000);
    EXPECT_FALSE(ResidentRuns());
    CGIWinEngineTest::TearDown();
  }
  bool ResidentRuns() {
    // The anchored pattern matches only a process whose whole command line is the program path.
    // Runs started with a profile argument therefore do not count.
    const std::string command = "pgrep -f '^" + Program + "$' >/dev/null";
    return std::system(command.c_str()) == 0;
  }
  // Runs the program as the web server would, from the folder of the profile.
  int RunWithProfile(const std::string& Profile, const std::string& Extra = "") {
    // env -i clears the environment, so no CGI variables reach the program. CGI_LOG_DIR sends its
    // log into Folder, Extra adds environment assignments, and timeout 20 bounds a hang. The
    // relative profile name resolves from Folder.
    const std::string command = "cd '" + Folder + "' && env -i PATH=/usr/bin CGI_LOG_DIR='" + Folder + "' " +
                                Extra + " timeout 20 '" + Program + "' " + Profile;
    // std::system returns the wait status, so 0 means the program exited with 0 within the
    // timeout.
    return std::system(command.c_str());
  }
  std::string Program;
};

TEST_F(CGIWinHandoverTest, ProfilesAreAnsweredByOneResidentIntoTheirOutputFiles) {
  // The body "hello body" is 10 bytes, matching Content Length=10 and the LEN=10 line in the
  // reply.
  WriteWholeFile(Folder + "/content.bin", "hello body");
  for (const char* name : {"first", "second"}) {
    // [System] comes last here, so section order in a profile does not matter.
    WriteWholeFile(Folder + "/" + name + ".ini",
                   std::string("[CGI]\r\nRequest Method=POST\r\nContent Length=10\r\n[Accept]\r\nUser Agent=") +
                       name + "\r\n[System]\r\nContent File=" + Folder + "/content.bin\r\nOutput File=" + Folder +
                       "/" + name + ".out\r\n");
    EXPECT_EQ(RunWithProfile(std::string(name) + ".ini"), 0);
    // ID is empty because the profile carries no query string.
    EXPECT_EQ(ReadWholeFile(Folder + "/" + name + ".out"),
              std::string("content-type:application/octet-stream\r\n\r\n\r\nUA=") + name +
                  "\r\nID=\r\nLEN=10\r\nhello body");
    EXPECT_TRUE(FileExists(Folder + "/" + name + ".ini"));  // the web server's profile stays
  }
  EXPECT_TRUE(ResidentRuns());
  // Exactly one resident is expected, so the second profile was served by the instance the first
  // run started.
  const std::string count = "test $(pgrep -fc '^" + Program + "$') -eq 1";
  EXPECT_EQ(std::system(count.c_str()), 0);
}

// The resident started by hand serves both kinds: a standard CGI process's request queued
// beside Windows CGI profiles reaches its standard output.
TEST_F(CGIWinHandoverTest, StandardRequestsAreServedBesideProfiles) {
  // The Windows CGI profile is handed over first so that a resident is running.
  WriteWholeFile(Folder + "/win.ini", "[CGI]\r\nRequest Method=GET\r\n[Accept]\r\nUser Agent=win\r\n"
                                      "[System]\r\nOutput File=" + Folder + "/win.out\r\n");
  ASSERT_EQ(RunWithProfile("win.ini"), 0);
  EXPECT_NE(ReadWholeFile(Folder + "/win.out").find("UA=win"), std::string::npos);
  // Here there is no profile argument and REQUEST_METHOD is set, so the request takes the standard
  // CGI path. Its reply goes to standard output, which is redirected into std.out. QUERY_STRING
  // id=7 shows up as ID=7.
  const std::string command = "cd '" + Folder + "' && env -i PATH=/usr/bin CGI_LOG_DIR='" + Folder +
                              "' SERVER_SOFTWARE=test REQUEST_METHOD=GET HTTP_USER_AGENT=std QUERY_STRING=id=7 "
                              "timeout 20 '" + Program + "' > std.out";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_NE(ReadWholeFile(Folder + "/std.out").find("UA=std\r\nID=7"), std::string::npos);
}

TEST_F(CGIWinHandoverTest, NormalModeRunsTheProfileItself) {
  WriteWholeFile(Folder + "/n.ini", "[CGI]\r\nRequest Method=GET\r\n[Accept]\r\nUser Agent=normal\r\n"
                                    "[System]\r\nOutput File=" + Folder + "/n.out\r\n");
  // ENGINE_ECHO_MODE=normal comes in through Extra.
  ASSERT_EQ(RunWithProfile("n.ini", "ENGINE_ECHO_MODE=normal"), 0);
  EXPECT_NE(ReadWholeFile(Folder + "/n.out").find("UA=normal"), std::string::npos);
  // In NormalMode no resident is left running and no queue file is created under Temp.
  EXPECT_FALSE(ResidentRuns());
  EXPECT_FALSE(FileExists(Folder + "/Temp/qnserver.exe_S"));
}

}  // namespace

// In the server program (its files private) a pipe as the profile, or as a file the profile
// names, holds up no request: it is refused at once, and the request fails as for a missing file.
TEST_F(CGIWinEngineTest, APipeAsTheProfileOrAFileItNamesHoldsUpNoRequest) {
  // Private file access is set for the server program case this test covers.
  SetFileAccess(TFileAccess::Private);
  TCGIWinEngine engine(nullptr, Settings([](TObject*) {
    std::string value;
    GetField("Big", "(none)", value);
    WriteString("<b>" + value);
  }));
  const std::string pipe = Folder + "/pipe", profile = Folder + "/request.ini", reply = Folder + "/reply.out";
  const std::string post = "[CGI]\r\nRequest Method=POST\r\nContent Length=68\r\n";
  MakePipe(pipe);
  WithinBoundOfPipe(pipe, [&] {
    // Here the pipe itself is given as the profile.
    engine.RunProfile(pipe);
    // A [Form External] entry naming the pipe falls back to the default like a missing file, so
    // the reply shows "(none)".
    EXPECT_EQ(RunProfile(engine, post + "[Form External]\r\nBig=" + pipe + " 3\r\n"),
              "content-type:text/html\r\n\r\n<b>(none)\r\n");
    // Here the pipe is the Content File of a multipart POST, so reading the body would open it.
    WriteWholeFile(profile, "[System]\r\nOutput File=" + reply + "\r\nContent File=" + pipe + "\r\n" + post +
                                "Content Type=multipart/form-data; boundary=zz\r\n");
    engine.RunProfile(profile);
    // Here the pipe is the Output File, which the engine must create to write the reply.
    WriteWholeFile(profile, "[System]\r\nOutput File=" + pipe + "\r\n[CGI]\r\nRequest Method=GET\r\n");
    engine.RunProfile(profile);
  });
  // Shared access is restored before the log is checked.
  SetFileAccess(TFileAccess::Shared);
  const std::string log = Log();
  // Opening the pipe as a profile or content file is logged as "Cannot open file", and using it as
  // the output as "Cannot create file", the same messages a missing file gives.
  EXPECT_NE(log.find("Unhandled exception : Cannot open file \"" + pipe + "\""), std::string::npos) << log;
  EXPECT_NE(log.find("Unhandled exception : Cannot create file \"" + pipe + "\""), std::string::npos) << log;
}
