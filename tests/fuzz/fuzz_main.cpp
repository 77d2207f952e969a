// A small stand-alone fuzz driver: runs a target over every file of its seed
// corpus, then over mutations of them for a few seconds. It is a regression
// run for CI (fixed random seed), not a campaign; the sanitizers of the build
// report what goes wrong.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::string;

Bytes mutate(const std::vector<Bytes>& corpus, std::mt19937& rng)
{
    auto pick = [&](std::size_t n) { return n == 0 ? std::size_t(0) : std::size_t(rng() % n); };
    Bytes b = corpus[pick(corpus.size())];
    const int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 6) {
        case 0:  // flip a bit
            if (!b.empty()) b[pick(b.size())] ^= char(1u << (rng() % 8));
            break;
        case 1:  // insert a byte, often one that means something to parsers
        {
            static const char special[] = "();,'\"\n\r\t =:-/*|.[]#";
            const char c = (rng() % 2) ? special[pick(sizeof special - 1)] : char(rng() % 256);
            b.insert(b.begin() + std::ptrdiff_t(pick(b.size() + 1)), c);
            break;
        }
        case 2:  // drop a range
            if (!b.empty()) {
                const std::size_t at = pick(b.size());
                b.erase(at, 1 + pick(std::min<std::size_t>(16, b.size() - at)));
            }
            break;
        case 3:  // repeat a range
            if (!b.empty() && b.size() < 64 * 1024) {
                const std::size_t at = pick(b.size());
                const Bytes piece = b.substr(at, 1 + pick(16));
                for (int k = int(1 + rng() % 8); k > 0; --k) b.insert(at, piece);
            }
            break;
        case 4:  // splice in a piece of another input
        {
            const Bytes& other = corpus[pick(corpus.size())];
            if (!other.empty()) {
                const std::size_t from = pick(other.size());
                b.insert(pick(b.size() + 1), other.substr(from, 1 + pick(32)));
            }
            break;
        }
        default:  // cut
            if (!b.empty()) b.resize(pick(b.size()));
            break;
        }
    }
    return b;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER [SECONDS]\n", argv[0]);
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    std::vector<Bytes> corpus;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly)) corpus.push_back(f.readAll().toStdString());
    }
    if (corpus.empty()) corpus.emplace_back();
    for (const Bytes& b : corpus) LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());

    std::mt19937 rng(20261226);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        const Bytes b = mutate(corpus, rng);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
        ++runs;
    }
    std::printf("%s: %zu corpus inputs, %ld mutated runs\n", argv[0], corpus.size(), runs);
    return 0;
}
