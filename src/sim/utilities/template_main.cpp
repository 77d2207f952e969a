// sirol-demo-template <folder>: builds the demo instance's ready-made copy,
// which a first start of sirol copies instead of running the seed.
#include <cstdio>

#include <QCoreApplication>

#include "common/db/error.h"
#include "sim/instance_template.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: sirol-demo-template <folder>\n");
        return 2;
    }
    try {
        sirol::sim::buildInstanceTemplate(QString::fromLocal8Bit(argv[1]));
    } catch (const sirol::db::DbError& e) {
        std::fprintf(stderr, "sirol-demo-template: %s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}
