#include "aescrypt.h"
#include "builtinkeys.h"
#include "logrecorder.h"
#include "rsa_crypt.h"
#include "rsahelper.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

constexpr char CryptoCategory[] = "quorvia.crypto";

QByteArray publicKeyPem()
{
    return QByteArray::fromBase64(QByteArray::fromStdString(builtinkeys::rsaPublicKeyText()));
}

// Modulus length of the built-in pair, read the way a consumer of the codes would.
int modulusBytes()
{
    const QByteArray pem = publicKeyPem();
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), pem.size()), &BIO_free);
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    return key ? EVP_PKEY_get_size(key.get()) : 0;
}

int base64Length(int bytes)
{
    return (bytes + 2) / 3 * 4;
}

std::string bytesOf(const QByteArray &data)
{
    return data.toStdString();
}

QByteArray fromHex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

} // namespace

class TestCrypto : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void builtinKeyTexts_data();
    void builtinKeyTexts();

    void rsaBlockCount_data();
    void rsaBlockCount();
    void rsaIsDeterministic();
    void rsaRoundTrip_data();
    void rsaRoundTrip();
    void rsaCutsAtZeroByte();
    void rsaEmptyInputIsSilent_data();
    void rsaEmptyInputIsSilent();
    void rsaDecodeSkipsForeignCharacters();
    void rsaBlockNotBelowModulusFails_data();
    void rsaBlockNotBelowModulusFails();
    void rsaMatchesStandardRawRsa();

    void aesKnownAnswer();
    void aesSizes_data();
    void aesSizes();
    void aesOutputBufferTooSmall_data();
    void aesOutputBufferTooSmall();
    void aesResultOutlivesScratchReuse();
    void aesForeignCiphertextDoesNotAbort_data();
    void aesForeignCiphertextDoesNotAbort();

private:
    int m_k = 0;
};

void TestCrypto::initTestCase()
{
    QCOMPARE(encrypt_init(), 0);
    m_k = modulusBytes();
    QVERIFY2(m_k > 0, "the built-in public key does not parse");
}

void TestCrypto::builtinKeyTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("public") << QByteArray::fromStdString(builtinkeys::rsaPublicKeyText())
                            << QByteArray("-----BEGIN PUBLIC KEY-----\n");
    QTest::newRow("private") << QByteArray::fromStdString(builtinkeys::rsaPrivateKeyText())
                             << QByteArray("-----BEGIN RSA PRIVATE KEY-----\n");
}

void TestCrypto::builtinKeyTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, header);
    // One line of standard Base64 that decodes strictly and re-encodes to itself.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    QVERIFY(decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok);
    QCOMPARE(decoded.decoded.toBase64(), text);
    QVERIFY2(decoded.decoded.startsWith(header), decoded.decoded.left(40).constData());
}

void TestCrypto::rsaBlockCount_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("textLength1024"); // pinned for a 1024-bit pair

    const int k = modulusBytes();
    QTest::newRow("1 byte") << 1 << 1 << 172;
    QTest::newRow("typical code") << 12 << 1 << 172;
    QTest::newRow("k - 1") << k - 1 << 1 << 172;
    QTest::newRow("k") << k << 1 << 172;
    QTest::newRow("k + 1") << k + 1 << 2 << 344;
    QTest::newRow("2k") << 2 * k << 2 << 344;
    QTest::newRow("2k + 1") << 2 * k + 1 << 3 << 512;
}

void TestCrypto::rsaBlockCount()
{
    QFETCH(int, length);
    QFETCH(int, blocks);
    QFETCH(int, textLength1024);

    const std::string text = RsaHelper::rsaEncryptToBase64(std::string(static_cast<size_t>(length), 'a'));
    QCOMPARE(int(text.size()), base64Length(blocks * m_k));
    if (m_k == 128)
        QCOMPARE(int(text.size()), textLength1024);
    QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(text)).size(), blocks * m_k);
}

void TestCrypto::rsaIsDeterministic()
{
    const std::string first = RsaHelper::rsaEncryptToBase64("A1b2C3d4");
    QVERIFY(!first.empty());
    QCOMPARE(RsaHelper::rsaEncryptToBase64("A1b2C3d4"), first);
    QVERIFY(RsaHelper::rsaEncryptToBase64("A1b2C3d5") != first);
}

void TestCrypto::rsaRoundTrip_data()
{
    QTest::addColumn<QByteArray>("message");
    const int k = modulusBytes();
    QTest::newRow("code") << QByteArray("8F3kq2Lz");
    QTest::newRow("spaces kept") << QByteArray("  code with spaces  ");
    QTest::newRow("utf-8") << QStringLiteral("Größe-認証コード").toUtf8();
    QTest::newRow("one full block") << QByteArray(k, 'x');
    QTest::newRow("block and a byte") << QByteArray(k, 'y') + 'z';
    QTest::newRow("several blocks") << QByteArray(3 * k + 7, 'q');
}

void TestCrypto::rsaRoundTrip()
{
    QFETCH(QByteArray, message);
    const std::string text = RsaHelper::rsaEncryptToBase64(bytesOf(message));
    QVERIFY(!text.empty());
    QCOMPARE(QByteArray::fromStdString(RsaHelper::rsaDencryptFromBase64(text)), message);
}

void TestCrypto::rsaCutsAtZeroByte()
{
    const std::string message("abc\0def", 7);
    QCOMPARE(RsaHelper::rsaDencryptFromBase64(RsaHelper::rsaEncryptToBase64(message)), std::string("abc"));
}

void TestCrypto::rsaEmptyInputIsSilent_data()
{
    QTest::addColumn<bool>("encode");
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("encode empty") << true << QByteArray();
    QTest::newRow("decode empty") << false << QByteArray();
    QTest::newRow("decode no base64 at all") << false << QByteArray("!!**??");
}

void TestCrypto::rsaEmptyInputIsSilent()
{
    QFETCH(bool, encode);
    QFETCH(QByteArray, input);
    const LogRecorder log(CryptoCategory);
    const std::string result =
        encode ? RsaHelper::rsaEncryptToBase64(bytesOf(input)) : RsaHelper::rsaDencryptFromBase64(bytesOf(input));
    QCOMPARE(result, std::string());
    QCOMPARE(log.lines().size(), 0);
}

void TestCrypto::rsaDecodeSkipsForeignCharacters()
{
    const QByteArray text = QByteArray::fromStdString(RsaHelper::rsaEncryptToBase64("secret-code"));
    QByteArray broken;
    for (int i = 0; i < text.size(); ++i) {
        broken += text.at(i);
        if (i % 64 == 63)
            broken += "\r\n";
    }
    broken.prepend(" \t");
    QCOMPARE(RsaHelper::rsaDencryptFromBase64(bytesOf(broken)), std::string("secret-code"));
}

void TestCrypto::rsaBlockNotBelowModulusFails_data()
{
    QTest::addColumn<bool>("encode");
    QTest::addColumn<QString>("warning");
    QTest::newRow("encode") << true << QStringLiteral("Error encrypting message: ");
    QTest::newRow("decode") << false << QStringLiteral("Error decrypting message: ");
}

void TestCrypto::rsaBlockNotBelowModulusFails()
{
    QFETCH(bool, encode);
    QFETCH(QString, warning);
    // A good first block followed by one of all 0xff bytes: the whole result is dropped.
    const QByteArray block = QByteArray(m_k, 'a') + QByteArray(m_k, char(0xff));
    const LogRecorder log(CryptoCategory);
    const std::string result = encode ? RsaHelper::rsaEncryptToBase64(bytesOf(block))
                                      : RsaHelper::rsaDencryptFromBase64(bytesOf(block.toBase64()));
    QCOMPARE(result, std::string());
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.lines().value(0).text));
    QVERIFY(log.lines().value(0).text.size() > warning.size());
}

// The backend outside decodes with standard tools: the public-key operation
// without padding must recover the zero-filled block.
void TestCrypto::rsaMatchesStandardRawRsa()
{
    const QByteArray message("interop-code-42");
    const QByteArray encoded =
        QByteArray::fromBase64(QByteArray::fromStdString(RsaHelper::rsaEncryptToBase64(bytesOf(message))));
    QCOMPARE(encoded.size(), m_k);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile key(dir.filePath(QStringLiteral("public.pem")));
    QFile block(dir.filePath(QStringLiteral("block.bin")));
    QVERIFY(key.open(QIODevice::WriteOnly) && key.write(publicKeyPem()) > 0);
    key.close();
    QVERIFY(block.open(QIODevice::WriteOnly) && block.write(encoded) == m_k);
    block.close();

    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("pkeyutl"), QStringLiteral("-verifyrecover"), QStringLiteral("-pubin"),
                   QStringLiteral("-inkey"), key.fileName(), QStringLiteral("-pkeyopt"),
                   QStringLiteral("rsa_padding_mode:none"), QStringLiteral("-in"), block.fileName()});
    QVERIFY(openssl.waitForFinished(10000));
    QCOMPARE(openssl.exitCode(), 0);
    QCOMPARE(openssl.readAllStandardOutput(), message + QByteArray(m_k - message.size(), '\0'));
}

// NIST SP 800-38A, F.2.5 (CBC-AES256.Encrypt), first block.
void TestCrypto::aesKnownAnswer()
{
    AESCrypt::Key key;
    AESCrypt::Iv iv;
    const QByteArray keyBytes = fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const QByteArray ivBytes = fromHex("000102030405060708090a0b0c0d0e0f");
    std::copy(keyBytes.cbegin(), keyBytes.cend(), key.begin());
    std::copy(ivBytes.cbegin(), ivBytes.cend(), iv.begin());
    const QByteArray plain = fromHex("6bc1bee22e409f96e93d7e117393172a");

    unsigned char out[32];
    const int written = AESCrypt::encrypt(reinterpret_cast<const unsigned char *>(plain.constData()), plain.size(),
                                          key, iv, out, sizeof out);
    QCOMPARE(written, 32);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 16).toHex(),
             QByteArray("f58c4c04d6e5f1ba779eabfb5f7bfbd6"));
}

void TestCrypto::aesSizes_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("cipherLength");
    QTest::newRow("empty") << 0 << 16;
    QTest::newRow("1") << 1 << 16;
    QTest::newRow("15") << 15 << 16;
    QTest::newRow("16 gets a whole padding block") << 16 << 32;
    QTest::newRow("32 gets a whole padding block") << 32 << 48;
    QTest::newRow("33") << 33 << 48;
}

void TestCrypto::aesSizes()
{
    QFETCH(int, length);
    QFETCH(int, cipherLength);
    QByteArray plain(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        plain[i] = char(i * 7 + 1);

    QByteArray scratch;
    const QByteArray cipher = AESCrypt::aesEncrypt(plain, scratch);
    QCOMPARE(cipher.size(), cipherLength);
    QVERIFY(length < 8 || !cipher.contains(plain));

    QByteArray scratch2(2 * cipher.size(), '\0'); // the size the store hands in
    QCOMPARE(AESCrypt::aesDecrypt(cipher, scratch2), plain);
}

void TestCrypto::aesOutputBufferTooSmall_data()
{
    QTest::addColumn<bool>("encrypting");
    QTest::newRow("encrypt") << true;
    QTest::newRow("decrypt") << false;
}

void TestCrypto::aesOutputBufferTooSmall()
{
    QFETCH(bool, encrypting);
    const QByteArray input(32, 'p');
    // Room for input + 15 bytes only; the guard bytes behind it must stay untouched.
    QByteArray out(input.size() + 15 + 8, char(0x5a));
    const auto *in = reinterpret_cast<const unsigned char *>(input.constData());
    auto *buffer = reinterpret_cast<unsigned char *>(out.data());
    const int room = input.size() + 15;
    const int written = encrypting
        ? AESCrypt::encrypt(in, input.size(), builtinkeys::aesKey(), builtinkeys::aesIv(), buffer, room)
        : AESCrypt::decrypt(in, input.size(), builtinkeys::aesKey(), builtinkeys::aesIv(), buffer, room);
    QCOMPARE(written, -1);
    QCOMPARE(out, QByteArray(out.size(), char(0x5a)));
}

void TestCrypto::aesResultOutlivesScratchReuse()
{
    QByteArray scratch;
    const QByteArray first = AESCrypt::aesEncrypt(QByteArray("first message"), scratch);
    const QByteArray firstCopy(first.constData(), first.size());
    const QByteArray second = AESCrypt::aesEncrypt(QByteArray(100, 's'), scratch);
    scratch.fill('\0');
    QCOMPARE(first, firstCopy);
    QCOMPARE(second.size(), 112);
    QByteArray out;
    QCOMPARE(AESCrypt::aesDecrypt(first, out), QByteArray("first message"));
}

void TestCrypto::aesForeignCiphertextDoesNotAbort_data()
{
    QTest::addColumn<QByteArray>("ciphertext");
    QTest::addColumn<QByteArray>("plain");

    const QByteArray plain("{\n    \"tqp://10.1.1.1:9100\": {}\n}\n");
    AESCrypt::Key otherKey = builtinkeys::aesKey();
    otherKey[0] ^= 0x01;
    unsigned char out[128];
    const int n = AESCrypt::encrypt(reinterpret_cast<const unsigned char *>(plain.constData()), plain.size(),
                                    otherKey, builtinkeys::aesIv(), out, sizeof out);
    QTest::newRow("other key") << QByteArray(reinterpret_cast<const char *>(out), n) << plain;
    QTest::newRow("not a block multiple") << QByteArray(17, 'x') << QByteArray(17, 'x');
    QTest::newRow("plain text") << plain << plain;
}

void TestCrypto::aesForeignCiphertextDoesNotAbort()
{
    QFETCH(QByteArray, ciphertext);
    QFETCH(QByteArray, plain);
    QByteArray scratch;
    const QByteArray result = AESCrypt::aesDecrypt(ciphertext, scratch);
    QVERIFY(result != plain);
    QVERIFY(result.size() <= ciphertext.size());
}

QTEST_GUILESS_MAIN(TestCrypto)
#include "tst_crypto.moc"
