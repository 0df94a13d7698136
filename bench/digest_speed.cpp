// Times SHA-256 over a 1 GiB buffer in memory with OpenSSL's EVP and with QCryptographicHash,
// in the same run, and prints each one's throughput and their ratio:
//
//   bench_digest_speed [MiB]

#include <cstdio>
#include <cstdlib>

#include <openssl/evp.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>

namespace {

// Both hashes are fed in pieces of this size, so neither gains from making fewer calls.
constexpr qsizetype Block = 1024 * 1024;

// Hashes the data and returns the seconds taken; making the context, freeing it and copying out
// the digest all count.
double evpSeconds(const QByteArray &data, QByteArray *digest)
{
    QElapsedTimer timer;
    timer.start();
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    for (qsizetype at = 0; at < data.size(); at += Block)
        EVP_DigestUpdate(context, data.constData() + at, size_t(std::min(Block, data.size() - at)));
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_DigestFinal_ex(context, value, &size);
    EVP_MD_CTX_free(context);
    *digest = QByteArray(reinterpret_cast<const char *>(value), int(size));
    return timer.nsecsElapsed() / 1e9;
}

double qtSeconds(const QByteArray &data, QByteArray *digest)
{
    QElapsedTimer timer;
    timer.start();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qsizetype at = 0; at < data.size(); at += Block)
        hash.addData(QByteArrayView(data).sliced(at, std::min(Block, data.size() - at)));
    *digest = hash.result();
    return timer.nsecsElapsed() / 1e9;
}

}

int main(int argc, char **argv)
{
    const qsizetype mebibytes = argc > 1 ? std::atoll(argv[1]) : 1024;
    // Left unset here because the loop below writes every byte. That also touches the memory
    // before timing starts, so the first hash measured does not pay for it.
    QByteArray data(mebibytes * Block, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 2654435761u >> 13);
    QByteArray evpDigest, qtDigest;
    // Larger than a real run takes, so the first round replaces both.
    double evp = 1e9, qt = 1e9;
    for (int round = 0; round < 3; ++round) {
        // The two take turns within each round, so a slow spell of the machine is likelier to
        // touch both, and the minimum keeps the least disturbed run.
        evp = std::min(evp, evpSeconds(data, &evpDigest));
        qt = std::min(qt, qtSeconds(data, &qtDigest));
    }
    const double mib = double(mebibytes);
    std::printf("sha256 over %lld MiB, best of 3\n", static_cast<long long>(mebibytes));
    std::printf("evp_s %.3f  evp_MiB_per_s %.0f\n", evp, mib / evp);
    std::printf("qt_s %.3f  qt_MiB_per_s %.0f\n", qt, mib / qt);
    // Above 1 means Qt took longer: 0.6 s against 0.5 s prints 1.20.
    std::printf("qt_to_evp_time_ratio %.2f  same_digest %s\n", qt / evp,
                evpDigest == qtDigest ? "yes" : "NO");
    // Differing digests fail the run, since the times then compare unequal work.
    return evpDigest == qtDigest ? 0 : 1;
}
