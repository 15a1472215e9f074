// The element download without a network: the HTTP response reader on awkward chunkings,
// the element server's exchange byte for byte, the services' rules, and the install that
// must never harm a good element file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "catalogue/element_download.h"
#include "catalogue/element_install.h"
#include "catalogue/element_loader.h"
#include "catalogue/element_sources.h"
#include "catalogue/http_response.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

using State = HttpResponseParser::State;

const std::string kIss =
    "ISS (ZARYA)\n"
    "1 25544U 98067A   26117.36127981  .00010360  00000+0  19594-3 0  9994\n"
    "2 25544  51.6320 191.6695 0007016 356.2195   3.8740 15.48988133563872\n";

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(HttpResponse, HeaderEndFoundAtEverySplit) {
    const std::string response =
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nSet-Cookie: a=b; path=/\r\n\r\nhello";
    for (std::size_t cut = 1; cut < response.size(); ++cut) {
        HttpResponseParser p(MAX_HTTP_HEADER, 1000);
        p.Feed(response.substr(0, cut));
        EXPECT_EQ(p.Feed(response.substr(cut)), State::Complete) << cut;
        EXPECT_EQ(std::string(p.Body().begin(), p.Body().end()), "hello") << cut;
        EXPECT_EQ(p.Header("set-cookie").value_or(""), "a=b; path=/");
    }
    // One byte at a time, with a chunked body and a trailer.
    const std::string chunked =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
        "4;ext=1\r\nWiki\r\n6\r\npedia \r\nE\r\nin \r\n\r\nchunks.\r\n0\r\nX-T: 1\r\n\r\n";
    HttpResponseParser p(MAX_HTTP_HEADER, 1000);
    State s = State::Header;
    for (char c : chunked) s = p.Feed(std::string_view(&c, 1));
    EXPECT_EQ(s, State::Complete);
    EXPECT_EQ(std::string(p.Body().begin(), p.Body().end()), "Wikipedia in \r\n\r\nchunks.");
}

TEST(HttpResponse, BodyEndsOnlyWhereItsFramingSays) {
    // Without length or chunks the body runs to the close.
    HttpResponseParser open(MAX_HTTP_HEADER, 1000);
    open.Feed("HTTP/1.1 200 OK\r\n\r\nabc");
    EXPECT_EQ(open.GetState(), State::Body);
    EXPECT_EQ(open.Close(), State::Complete);
    // A close before Content-Length is reached is a cut body.
    HttpResponseParser cut(MAX_HTTP_HEADER, 1000);
    cut.Feed("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
    EXPECT_EQ(cut.Close(), State::Failed);
    EXPECT_NE(cut.Error().find("7 bytes before the end"), std::string::npos) << cut.Error();
    // ... and so is a chunked body without its last chunk, or a close inside the header.
    HttpResponseParser chunks(MAX_HTTP_HEADER, 1000);
    chunks.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n");
    EXPECT_EQ(chunks.Close(), State::Failed);
    HttpResponseParser header(MAX_HTTP_HEADER, 1000);
    header.Feed("HTTP/1.1 200 OK\r\nContent-");
    EXPECT_EQ(header.Close(), State::Failed);
    // Bytes after the announced length are not body.
    HttpResponseParser extra(MAX_HTTP_HEADER, 1000);
    extra.Feed("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabcdef");
    EXPECT_EQ(extra.GetState(), State::Complete);
    EXPECT_EQ(extra.Body().size(), 2u);
}

TEST(HttpResponse, EveryReadIsBounded) {
    HttpResponseParser header(1024, 1000);
    EXPECT_EQ(header.Feed("HTTP/1.1 200 OK\r\nX: " + std::string(2000, 'a')), State::Failed);
    HttpResponseParser length(MAX_HTTP_HEADER, 10);
    EXPECT_EQ(length.Feed("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n"), State::Failed);
    HttpResponseParser open(MAX_HTTP_HEADER, 10);
    EXPECT_EQ(open.Feed("HTTP/1.1 200 OK\r\n\r\n" + std::string(11, 'x')), State::Failed);
    HttpResponseParser chunk(MAX_HTTP_HEADER, 10);
    EXPECT_EQ(chunk.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFF\r\n"),
              State::Failed);
    HttpResponseParser junk(MAX_HTTP_HEADER, 10);
    EXPECT_EQ(junk.Feed("SSH-2.0-OpenSSH\r\n\r\n"), State::Failed);
    // Callers word the two limits themselves, so each failure says which it was.
    EXPECT_TRUE(header.HeaderTooLong());
    EXPECT_FALSE(header.BodyTooLong());
    for (const HttpResponseParser* p : {&length, &open, &chunk}) {
        EXPECT_TRUE(p->BodyTooLong());
        EXPECT_FALSE(p->HeaderTooLong());
    }
    EXPECT_FALSE(junk.BodyTooLong());
}

TEST(HttpResponse, UrlEncodingKeepsAwkwardPasswords) {
    EXPECT_EQ(UrlEncode("p&ss=w+r%d ok~"), "p%26ss%3Dw%2Br%25d%20ok~");
    EXPECT_EQ(SpaceTrackLoginBody("me@example.org", "a&b"),
              "identity=me%40example.org&password=a%26b");
}

// Runs the exchange's events into a transcript and returns the connects and sends.
struct Transcript {
    std::vector<std::string> logs;
    std::vector<std::string> sends;
    std::vector<std::string> statuses;
    int connects = 0, disconnects = 0;
    bool finished = false, ok = false;

    void Take(LegacyElementExchange& x) {
        for (const DownloadEvent& e : x.TakeEvents()) {
            switch (e.kind) {
                case DownloadEvent::Kind::Log: logs.push_back(e.text); break;
                case DownloadEvent::Kind::Status: statuses.push_back(e.text); break;
                case DownloadEvent::Kind::Connect: ++connects; break;
                case DownloadEvent::Kind::Send: sends.push_back(e.text); break;
                case DownloadEvent::Kind::Disconnect: ++disconnects; break;
                case DownloadEvent::Kind::Finished:
                    finished = true;
                    ok = e.ok;
                    break;
            }
        }
    }
};

void Feed(LegacyElementExchange& x, std::string_view s) {
    x.OnData(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

LegacyServerConfig Config() {
    LegacyServerConfig c;
    c.host = "127.0.0.1";
    c.port = 8080;
    c.headerHost = "elements.test";
    c.vendorHost = "vendor.test";
    return c;
}

TEST(LegacyExchange, EmptyAccountLogsOnlyOneLine) {
    for (auto [user, password] : {std::pair{"", "pw"}, std::pair{"me", ""}}) {
        LegacyElementExchange x(Config(), user, password, 1 << 20);
        x.Start();
        Transcript t;
        t.Take(x);
        ASSERT_EQ(t.logs.size(), 1u);
        EXPECT_EQ(t.logs[0],
                  "Your account information for Spacetrack has not been set. Unable to download "
                  "Kepler elements!");
        EXPECT_EQ(t.connects, 0);
        EXPECT_TRUE(t.finished);
        EXPECT_FALSE(t.ok);
    }
}

TEST(LegacyExchange, LoginThenDownloadByteForByte) {
    LegacyElementExchange x(Config(), "me", "p&ss=w+r%d", 1 << 20);
    Transcript t;
    x.Start();
    t.Take(x);
    EXPECT_EQ(t.logs, (std::vector<std::string>{
                          "Attempting to download latest Kepler elements from internet...",
                          "Status: Logging in..."}));
    EXPECT_EQ(t.connects, 1);
    x.OnConnected();
    t.Take(x);
    ASSERT_EQ(t.sends.size(), 1u);
    const std::string body =
        "_submitted=1&_sessionid=%20&username=me&password=p%26ss%3Dw%2Br%25d&_submit=Submit\n";
    EXPECT_EQ(t.sends[0], "POST /perl/login.pl HTTP/1.1\r\n"
                          "Accept: */*\r\n"
                          "Accept-Language: en-us\r\n"
                          "Host: elements.test\r\n"
                          "User-Agent: Orvanta 1.0 (vendor.test)\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\n"
                          "Content-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body);
    // The login answer; only the first cookie counts, up to its "; ".
    Feed(x, "HTTP/1.1 302 Found\r\nSet-Cookie: sid=abc123; path=/\r\n");
    Feed(x, "Set-Cookie: other=1; path=/\r\nContent-Length: 0\r\n\r");
    Feed(x, "\n");
    t.Take(x);
    EXPECT_EQ(t.logs.back(), "Login OK. Now initiating download...");
    EXPECT_EQ(x.Cookie(), "sid=abc123");
    EXPECT_EQ(t.connects, 2);
    x.OnConnected();
    t.Take(x);
    ASSERT_EQ(t.sends.size(), 2u);
    EXPECT_EQ(t.sends[1], "GET /perl/dl.pl?ID=2 HTTP/1.1\r\n"
                          "Accept: */*\r\n"
                          "Accept-Language: en-us\r\n"
                          "Accept-Encoding: gzip, deflate\r\n"
                          "Host: elements.test\r\n"
                          "User-Agent: Orvanta 1.0 (vendor.test)\r\n"
                          "Connection: Keep-Alive\r\n"
                          "Cookie: sid=abc123\r\n\r\n");
    // The header's blank line split across two chunks; the body runs to the close.
    Feed(x, "HTTP/1.1 200 OK\r\nContent-Type: application/x-gzip\r\n\r");
    Feed(x, "\nGZBODY");
    Feed(x, "MORE");
    EXPECT_FALSE(x.Body().size());
    x.OnClosed();
    t.Take(x);
    EXPECT_TRUE(t.finished);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(std::string(x.Body().begin(), x.Body().end()), "GZBODYMORE");
    EXPECT_EQ(t.statuses.back(), "63 Bytes received");
}

TEST(LegacyExchange, LoginAndDownloadFailures) {
    auto loginWith = [](std::string_view answer) {
        LegacyElementExchange x(Config(), "me", "pw", 1 << 20);
        Transcript t;
        x.Start();
        x.OnConnected();
        Feed(x, answer);
        x.OnClosed();
        t.Take(x);
        EXPECT_TRUE(t.finished);
        EXPECT_FALSE(t.ok);
        return t.logs.empty() ? std::string() : t.logs.back();
    };
    EXPECT_EQ(loginWith("HTTP/1.1 200 OK\r\n\r\nWrong password"),
              "Login failed! Please verify your Space Track account settings (username and "
              "password are case sensitive!)");
    EXPECT_EQ(loginWith("HTTP/1.1 200 OK\r\nSet-Cookie: sid=abc\r\n\r\n"),
              "Unexpected response 0x02");
    EXPECT_EQ(loginWith("HTTP/1.1 503 Service Unavailable\r\n\r\n"),
              "Login failed! The element server answered \"HTTP/1.1 503 Service Unavailable\"");

    auto downloadWith = [](std::string_view answer, bool close) {
        LegacyElementExchange x(Config(), "me", "pw", 1 << 20);
        Transcript t;
        x.Start("sid=1");
        x.OnConnected();
        Feed(x, answer);
        if (close) x.OnClosed();
        t.Take(x);
        EXPECT_TRUE(t.finished);
        EXPECT_FALSE(t.ok);
        return t.logs.empty() ? std::string() : t.logs.back();
    };
    EXPECT_EQ(downloadWith("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false),
              "Kepler download failed: the element server answered \"HTTP/1.1 404 Not Found\"");
    EXPECT_NE(downloadWith("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", true)
                  .find("95 bytes before the end"),
              std::string::npos);

    // A stall ends the exchange with its own line.
    LegacyElementExchange x(Config(), "me", "pw", 1 << 20);
    Transcript t;
    x.Start();
    x.OnStalled();
    t.Take(x);
    EXPECT_EQ(t.logs.back(), "No data from the element server for 30 seconds: download abandoned");
    EXPECT_FALSE(t.ok);
}

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("orvanta-install-" + std::string(::testing::UnitTest::GetInstance()
                                                    ->current_test_info()
                                                    ->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        target = dir / "keplers";
        good = GzipBytes(kIss);
        std::ofstream(target, std::ios::binary)
            .write(reinterpret_cast<const char*>(good.data()), std::streamsize(good.size()));
    }
    void TearDown() override { fs::remove_all(dir); }
    // The directory holds keplers and nothing else, with its original bytes.
    void ExpectUntouched() {
        EXPECT_EQ(ReadFile(target), std::string(good.begin(), good.end()));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
    fs::path dir, target;
    std::vector<std::uint8_t> good;
};

TEST_F(InstallTest, ABadDownloadNeverHarmsTheElementFile) {
    std::vector<std::uint8_t> gz = GzipBytes(kIss + kIss);
    std::vector<std::uint8_t> cut(gz.begin(), gz.begin() + static_cast<long>(gz.size() / 2));
    for (const auto& body : {cut, Bytes("<html>Service moved</html>"), Bytes(""),
                             GzipBytes("no elements here\n"), Bytes("[{\"NORAD_CAT_ID\":1}]")}) {
        const ElementInstallResult r = InstallElementData(body, target);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.empty());
        ExpectUntouched();
    }
    // A body that decompresses beyond the bound is refused too.
    const ElementInstallResult big = InstallElementData(GzipBytes(std::string(5000, ' ') + kIss),
                                                        target, 1000);
    EXPECT_FALSE(big.ok);
    ExpectUntouched();
}

TEST_F(InstallTest, AServiceRefusalIsShownInItsOwnWordsAndDamageIsNamed) {
    // Space-Track's query limit comes as "200 OK" with a JSON object of its own.
    ElementInstallResult r = InstallElementData(
        Bytes("{\"error\":\"You've violated your query rate limit. \\\"Slow down\\\"\"}\n"), target);
    EXPECT_EQ(r.message, "The download holds no valid element set; the service answered "
                         "\"You've violated your query rate limit. \"Slow down\"\"");
    r = InstallElementData(Bytes("Service\r\n temporarily\tunavailable\n"), target);
    EXPECT_NE(r.message.find("answered \"Service temporarily unavailable\""), std::string::npos)
        << r.message;
    // OMM records and element lines, however broken, keep the parser's reason.
    r = InstallElementData(Bytes("[{\"NORAD_CAT_ID\":1}]"), target);
    EXPECT_EQ(r.message.find("answered"), std::string::npos) << r.message;
    EXPECT_FALSE(r.damaged);
    std::vector<std::uint8_t> gz = GzipBytes(kIss);
    gz.resize(gz.size() - 6);
    r = InstallElementData(gz, target);
    EXPECT_TRUE(r.damaged);
    ExpectUntouched();
}

TEST_F(InstallTest, GoodBodiesReplaceTheFile) {
    // A gzip body of element lines is kept byte for byte.
    std::vector<std::uint8_t> gz = GzipBytes(kIss + kIss);
    ElementInstallResult r = InstallElementData(gz, target);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(ReadFile(target), std::string(gz.begin(), gz.end()));
    EXPECT_EQ(r.written, 2);

    // OMM: numbers up to 339999 are written in the Alpha-5 form and read back whole; the
    // one above has no such form and stays in memory only.
    auto record = [](const std::string& number) {
        return R"({"OBJECT_NAME":"SAT )" + number +
               R"(","OBJECT_ID":"2026-001A","EPOCH":"2026-04-27T08:40:14.575584",)"
               R"("MEAN_MOTION":15.48988133,"ECCENTRICITY":0.0007016,"INCLINATION":51.632,)"
               R"("RA_OF_ASC_NODE":191.6695,"ARG_OF_PERICENTER":356.2195,"MEAN_ANOMALY":3.874,)"
               R"("NORAD_CAT_ID":)" + number + "}";
    };
    const std::string json = "[" + record("25544") + "," + record("123456") + "," +
                             record("400000") + ",{\"NORAD_CAT_ID\":\"x\"}]";
    r = InstallElementData(Bytes(json), target);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.written, 2);
    EXPECT_EQ(r.skippedAbove, 1);
    EXPECT_EQ(r.badRecords, 1);
    EXPECT_EQ(r.catalogue.Count(), 3);
    EXPECT_EQ(r.catalogue.records[2].catalogueNumber, 400000);

    ElementLoadContext context;
    context.elementFile = target;
    KeplerCatalogue loaded;
    ASSERT_EQ(LoadElementFile(context, loaded, nullptr).result, ElementLoadResult::Loaded);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.records[1].catalogueNumber, 123456);
    EXPECT_EQ(loaded.records[1].Line1().substr(2, 5), "C3456");
    EXPECT_EQ(FormatCatalogueItem(loaded.records[1]), "SAT 123456   (123456)");
}

TEST_F(InstallTest, OmmElementFileLoadsWithItsFullNumbers) {
    // A keplers that holds an OMM document (gzip JSON) loads as well, above 339999 too.
    const std::string json =
        R"([{"OBJECT_NAME":"BIG","OBJECT_ID":"2026-001A","EPOCH":"2026-04-27T08:40:14.5",)"
        R"("MEAN_MOTION":15.5,"ECCENTRICITY":0.001,"INCLINATION":51.6,"RA_OF_ASC_NODE":1,)"
        R"("ARG_OF_PERICENTER":2,"MEAN_ANOMALY":3,"NORAD_CAT_ID":700001}])";
    const auto gz = GzipBytes(json);
    std::ofstream(target, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(gz.data()), std::streamsize(gz.size()));
    ElementLoadContext context;
    context.elementFile = target;
    KeplerCatalogue loaded;
    ASSERT_EQ(LoadElementFile(context, loaded, nullptr).result, ElementLoadResult::Loaded);
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.records[0].catalogueNumber, 700001);
}

TEST(ElementSources, RulesAndAddresses) {
    // CelesTrak: one fetch of a group per 2 hours; the boundary itself is allowed.
    const double last = 2461000.5;
    EXPECT_FALSE(NextAllowedDownload(0.0, last, CELESTRAK_INTERVAL_DAYS));
    EXPECT_DOUBLE_EQ(*NextAllowedDownload(last, last + 1.0 / 24, CELESTRAK_INTERVAL_DAYS),
                     last + 2.0 / 24);
    EXPECT_FALSE(NextAllowedDownload(last, last + 2.0 / 24, CELESTRAK_INTERVAL_DAYS));
    // A last time far in the future (clock set back) does not block for ever.
    EXPECT_FALSE(NextAllowedDownload(last + 30, last, CELESTRAK_INTERVAL_DAYS));

    EXPECT_EQ(CelesTrakUrl("https://celestrak.org/", "active", "json"),
              "https://celestrak.org/NORAD/elements/gp.php?GROUP=active&FORMAT=json");
    std::string why;
    EXPECT_TRUE(AcceptableBaseUrl("https://celestrak.org", why));
    EXPECT_TRUE(AcceptableBaseUrl("http://127.0.0.1:8080/x", why));
    EXPECT_TRUE(AcceptableBaseUrl("http://[::1]:8080", why));
    EXPECT_FALSE(AcceptableBaseUrl("http://celestrak.org", why));
    EXPECT_FALSE(AcceptableBaseUrl("http://127.0.0.1.evil.example", why));
    EXPECT_FALSE(AcceptableBaseUrl("ftp://127.0.0.1", why));
    EXPECT_EQ(ParseElementSource("SpaceTrack"), ElementSource::SpaceTrack);
    EXPECT_FALSE(ParseElementSource("nasa"));
}

TEST(ElementSources, PlainHttpOnlyToThisMachineWhateverTheAddressHides) {
    std::string why;
    // A user-info part put the loopback address where a careless reader looks for the host.
    for (const char* url :
         {"http://127.0.0.1:1@celestrak.org/", "http://localhost@evil.example",
          "http://[::1]:8@evil.example:80/", "https://user:secret@celestrak.org",
          "http://127.0.0.1\\@evil.example/", "http://127.0.0.1 @evil.example/",
          "http://127.0.0.2/", "http://2130706433/", "http://localhost./", "http://127.0.0.1:/",
          "http://127.0.0.1:65536/", "http://127.0.0.1:8o/", "http://%31%32%37.0.0.1/",
          "http://[::1/", "http://[::1]x/", "https://", "http:///x", "http://\x1b[2Jhost/"}) {
        EXPECT_FALSE(AcceptableBaseUrl(url, why)) << url;
        EXPECT_FALSE(why.empty()) << url;
        EXPECT_EQ(why.find("secret"), std::string::npos) << "a password is never repeated";
        EXPECT_EQ(why.find('\x1b'), std::string::npos) << "nor a terminal's escape";
    }
    for (const char* url : {"http://127.0.0.1:8080/x", "http://LOCALHOST/", "http://[::1]/",
                            "http://127.0.0.1?a=b@c", "http://127.0.0.1#@evil.example",
                            "https://www.space-track.org:443/path@here"})
        EXPECT_TRUE(AcceptableBaseUrl(url, why)) << url;
}

TEST(LegacyExchange, NoPasswordGoesInClearTextToAnotherMachine) {
    LegacyServerConfig remote;  // the account service's own host, port 80
    LegacyElementExchange x(remote, "me", "secret", 1 << 20);
    x.Start();
    Transcript t;
    t.Take(x);
    EXPECT_EQ(t.connects, 0);
    EXPECT_TRUE(t.finished);
    EXPECT_FALSE(t.ok);
    ASSERT_EQ(t.logs.size(), 1u);
    EXPECT_NE(t.logs[0].find("Space-Track (HTTPS)"), std::string::npos) << t.logs[0];
    EXPECT_EQ(t.logs[0].find("secret"), std::string::npos);

    // A session cookie already in hand sends no password, and this machine may have it.
    LegacyElementExchange withCookie(remote, "me", "secret", 1 << 20);
    withCookie.Start("session=1");
    t = Transcript();
    t.Take(withCookie);
    EXPECT_EQ(t.connects, 1);
    for (const char* host : {"localhost", "::1"}) {
        LegacyServerConfig local = Config();
        local.host = host;
        LegacyElementExchange y(local, "me", "secret", 1 << 20);
        y.Start();
        t = Transcript();
        t.Take(y);
        EXPECT_EQ(t.connects, 1) << host;
    }
}

}  // namespace
}  // namespace orvanta
