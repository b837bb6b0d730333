// The TLS pieces both programs share: key fingerprints and pins, the server's
// own key directory, and the stream, both ends over a socket pair.
#include "net/Fingerprint.hpp"
#include "net/TlsClientContext.hpp"
#include "net/TlsServerContext.hpp"
#include "net/TlsStream.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace parlana;

namespace {

// A fixed P-256 key and a certificate for it. The fingerprint was computed
// apart from this code:
//   openssl x509 -in cert.pem -pubkey -noout | openssl pkey -pubin -outform DER | sha256sum
constexpr const char* kKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgbVRqEJ5/37XIfWd0
ERLfH0V4tYoOJYdLU5LMXqp0T5ahRANCAASRR7Ik+nCC6/YxyMvgszAKKMmo/XpM
ag9cwUKJav3UJ2OKHIpkAmfKzhLSrvew0hCb298ShLSsRUrXmW05PkWQ
-----END PRIVATE KEY-----
)";
constexpr const char* kCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBezCCASGgAwIBAgIUdHQpB/E5nAUBiZT1HSruvsgkzekwCgYIKoZIzj0EAwIw
EjEQMA4GA1UEAwwHZml4dHVyZTAgFw0yNjEyMDgwNjEyMzdaGA8yMTI2MTExNDA2
MTIzN1owEjEQMA4GA1UEAwwHZml4dHVyZTBZMBMGByqGSM49AgEGCCqGSM49AwEH
A0IABJFHsiT6cILr9jHIy+CzMAooyaj9ekxqD1zBQolq/dQnY4ocimQCZ8rOEtKu
97DSEJvb3xKEtKxFSteZbTk+RZCjUzBRMB0GA1UdDgQWBBSNGCLCS3MeTyd0xUgH
gUekwIAbzTAfBgNVHSMEGDAWgBSNGCLCS3MeTyd0xUgHgUekwIAbzTAPBgNVHRMB
Af8EBTADAQH/MAoGCCqGSM49BAMCA0gAMEUCIDnq2YCUVZz4HASoMcuO2yGJB4xf
CSUMKB7yxM5SGY58AiEAq0veRrOIa8RV1VW2ZTSRGtHKRvGdSQq1s9MUIn0sfvo=
-----END CERTIFICATE-----
)";
constexpr const char* kFingerprint = "SHA256:bd01e9d7ffc4de0d32bca1e47ff2016b9e7d33a46669c6353b1aa532f2be2e55";

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

class Tls : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/parlana-net-XXXXXX";
        dir = ::mkdtemp(pattern);
        writeFile(dir + "/key.pem", kKey);
        writeFile(dir + "/cert.pem", kCertificate);
        std::string error;
        server = TlsServerContext::fromFiles(dir + "/cert.pem", dir + "/key.pem", error);
        client = TlsClientContext::create(error);
        ASSERT_TRUE(server && client) << error;
    }
    void TearDown() override
    {
        closeSockets();
        std::filesystem::remove_all(dir);
    }

    /// Both ends of a fresh connection, their handshake done.
    void connect()
    {
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends), 0);
        sockets = {ends[0], ends[1]};
        serverEnd = TlsStream::accept(*server, ends[0]);
        clientEnd = TlsStream::connect(*client, ends[1], "chat.example", 5000);
        for (int step = 0; step < 20 && !(serverEnd->established() && clientEnd->established()); ++step) {
            ASSERT_NE(clientEnd->handshake(), TlsStatus::Failed);
            ASSERT_NE(serverEnd->handshake(), TlsStatus::Failed);
        }
        ASSERT_TRUE(serverEnd->established() && clientEnd->established());
    }
    void closeSockets()
    {
        serverEnd.reset();
        clientEnd.reset();
        for (const int end : sockets)
            ::close(end);
        sockets.clear();
    }

    std::string dir;
    std::unique_ptr<TlsServerContext> server;
    std::unique_ptr<TlsClientContext> client;
    std::unique_ptr<TlsStream> serverEnd, clientEnd;
    std::vector<int> sockets;
};

} // namespace

TEST_F(Tls, TheFingerprintNamesTheKeyAndPinsAreReadInEitherCase)
{
    EXPECT_EQ(server->fingerprint(), kFingerprint);
    std::string upper = kFingerprint;
    for (std::size_t i = kFingerprintPrefix.size(); i < upper.size(); ++i)
        upper[i] = static_cast<char>(std::toupper(upper[i]));
    EXPECT_EQ(parsePin(upper), kFingerprint);
    const std::string digits = std::string(kFingerprint).substr(kFingerprintPrefix.size());
    for (const std::string& bad :
         {std::string(), std::string(kFingerprintPrefix), "sha256:" + digits, digits, std::string(kFingerprint) + "0",
          std::string(kFingerprint).substr(1), "SHA256:" + digits.substr(1) + "g", "SHA256: " + digits.substr(1)})
        EXPECT_FALSE(parsePin(bad)) << bad;
    // A key that is not the certificate's is refused.
    std::string error;
    ASSERT_TRUE(TlsServerContext::fromDirectory(dir + "/other", error));
    EXPECT_FALSE(TlsServerContext::fromFiles(dir + "/cert.pem", dir + "/other/key.pem", error));
    EXPECT_NE(error.find("other/key.pem"), std::string::npos) << error;
}

TEST_F(Tls, TheServersOwnKeyIsMadePrivateOnceAndOutlivesItsCertificate)
{
    const std::string keys = dir + "/own";
    std::string error;
    const auto first = TlsServerContext::fromDirectory(keys, error);
    ASSERT_TRUE(first) << error;
    struct stat info {};
    ASSERT_EQ(::stat((keys + "/key.pem").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(keys.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const std::string key = readFile(keys + "/key.pem");
    const std::string certificate = readFile(keys + "/cert.pem");
    // Reused as it is; a certificate made anew for it keeps the fingerprint.
    EXPECT_EQ(TlsServerContext::fromDirectory(keys, error)->fingerprint(), first->fingerprint());
    EXPECT_EQ(readFile(keys + "/cert.pem"), certificate);
    std::filesystem::remove(keys + "/cert.pem");
    EXPECT_EQ(TlsServerContext::fromDirectory(keys, error)->fingerprint(), first->fingerprint());
    EXPECT_NE(readFile(keys + "/cert.pem"), certificate);
    EXPECT_EQ(readFile(keys + "/key.pem"), key);
    // A key that cannot be read is never replaced: clients have pinned it.
    writeFile(keys + "/key.pem", "not a key");
    EXPECT_FALSE(TlsServerContext::fromDirectory(keys, error));
    EXPECT_EQ(readFile(keys + "/key.pem"), "not a key");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(keys), {}), 2) << "a temporary file was left";
}

TEST_F(Tls, BytesCrossWholeThroughAFullSocketAndTheNextConnectionResumes)
{
    connect();
    EXPECT_EQ(clientEnd->peerFingerprint(), kFingerprint);
    EXPECT_FALSE(clientEnd->peerVouchedFor()); // self-signed, and for another name
    EXPECT_FALSE(clientEnd->resumed());
    // The writer offers what is left from fresh memory each time, as an
    // outbox that grows does; the socket fills many times over.
    std::string sent(1 << 20, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>(i * 7 + i / 4096);
    std::string received, buffer(100000, '\0');
    for (std::size_t done = 0; done < sent.size() || received.size() < sent.size();) {
        const std::string left = sent.substr(done);
        const TlsStream::Transfer wrote = serverEnd->write(left.data(), left.size());
        ASSERT_NE(wrote.status, TlsStatus::Failed);
        done += wrote.bytes;
        const TlsStream::Transfer read = clientEnd->read(buffer.data(), buffer.size());
        ASSERT_NE(read.status, TlsStatus::Failed);
        received.append(buffer.data(), read.bytes);
    }
    EXPECT_TRUE(received == sent);
    serverEnd->close();
    EXPECT_EQ(clientEnd->read(buffer.data(), buffer.size()).status, TlsStatus::Closed);
    closeSockets();

    connect();
    EXPECT_TRUE(clientEnd->resumed());
    EXPECT_EQ(clientEnd->peerFingerprint(), kFingerprint);
    closeSockets();
}

TEST_F(Tls, WhatCameBeforeThePeerWentIsReadAfterAWriteToItFailed)
{
    connect();
    std::string sent(60000, 'a'), buffer(16384, '\0');
    std::size_t wrote = 0;
    while (const std::size_t taken = clientEnd->write(sent.data(), sent.size()).bytes)
        wrote += taken;
    clientEnd.reset();
    ::close(sockets[1]);
    sockets.pop_back();
    EXPECT_EQ(serverEnd->write(buffer.data(), buffer.size()).status, TlsStatus::Failed);
    std::size_t read = 0;
    while (const std::size_t got = serverEnd->read(buffer.data(), buffer.size()).bytes)
        read += got;
    EXPECT_EQ(read, wrote);
}

TEST_F(Tls, AHandshakeWaitingForTheRestOfARecordHoldsNothingToRead)
{
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends), 0);
    sockets = {ends[0], ends[1]};
    serverEnd = TlsStream::accept(*server, ends[0]);
    ASSERT_EQ(::write(ends[1], "\x16\x03\x01\x02\x00\x01\x00", 7), 7); // a ClientHello's start, and a stall
    EXPECT_EQ(serverEnd->handshake(), TlsStatus::WantRead);
    EXPECT_FALSE(serverEnd->hasBufferedInput());
}
