#include "library/ZVImportProgressControll.h"

#include "data/VEMediaHelper.h"
#include "data/ZVFileManager.h"
#include "data/ZVLanguageManager.h"
#include "kit/ZVButton.h"
#include "kit/ZVTextMeasure.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/Notifications.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// One worker per core the process may run on, at least two (a probe also waits on the disk) and
// at most four (more only fight the panel's own thumbnail decoding).
int importWorkerCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
    return std::clamp(cores, 2, 4);
}

} // namespace

zv::json::Json localIndexElement(const ZVTrackMaterialModel& record) {
    zv::json::Json j = ZVTrackMaterialModel::jsonMapper().toJson(record);
    j.erase("thumImage");
    j.erase("hScene");
    return j;
}

std::vector<ZVTrackMaterialModelPtr> recordsOfLocalIndex(const zv::json::Json& index) {
    std::vector<ZVTrackMaterialModelPtr> out;
    if (const zv::json::Json* data = zv::json::getArray(index, "data")) {
        for (const zv::json::Json& e : *data) {
            if (e.is_object()) {
                out.push_back(std::make_shared<ZVTrackMaterialModel>(ZVTrackMaterialModel::jsonMapper().fromJson(e)));
            }
        }
    }
    return out;
}

zv::json::Json localIndexOf(const std::vector<ZVTrackMaterialModelPtr>& records) {
    zv::json::Json data = zv::json::Json::array();
    for (const ZVTrackMaterialModelPtr& r : records) {
        data.push_back(localIndexElement(*r));
    }
    return zv::json::Json{{"data", std::move(data)}};
}

ZVImportProgressControll::ZVImportProgressControll(QWidget* parent) : ZVModalDialog(parent) {
    setFixedSize(400, 200);
    setStyleSheet(QStringLiteral("background-color: #2b2b2b;"));
    titleLabel_ = new QLabel(this);
    titleLabel_->setGeometry(0, 0, width(), 35);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setFont(ZVTextMeasure::systemFont(14));
    titleLabel_->setStyleSheet(QStringLiteral("background-color: #535353; color: white;"));
    fileNameLabel_ = new QLabel(QStringLiteral(" "), this);
    fileNameLabel_->setGeometry(20, 55, 300, 20);
    fileNameLabel_->setStyleSheet(QStringLiteral("color: white;"));
    percentLabel_ = new QLabel(QStringLiteral("0%"), this);
    percentLabel_->setGeometry(320, 55, 60, 20);
    percentLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    percentLabel_->setStyleSheet(QStringLiteral("color: white;"));
    importProgress_ = new QProgressBar(this);
    importProgress_->setGeometry(20, 90, 360, 12);
    importProgress_->setRange(0, 100);
    importProgress_->setTextVisible(false);
    static const ZVModal::ButtonLook kCancelLook{Qt::white, Qt::transparent, QColor(0x29, 0x7E, 0xFF),
                                                 QColor(0x1B, 0x70, 0xFF), QColor(0x1B, 0x70, 0xFF), 3};
    cancelButton_ = ZVModal::makeButton(this, QString(), kCancelLook, 13);
    cancelButton_->setGeometry(width() / 2 - 45, 145, 90, 35);
    cancelButton_->setBorderNormalWidth(1);
    cancelButton_->setBorderNormalColor(QColor(0x1B, 0x70, 0xFF));
    cancelButton_->setHasBorder(true);
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonClicked(); });
    // Escape and Return do not end a run: only cancel (before the next file) does.
    setEscapeAction([this] { cancelButtonClicked(); });
    setReturnAction([] {});
    probe_ = [](const QString& path) {
        ZVTrackMaterialModelPtr r = VEMediaHelper::getLocalMediaInfo(path);
        r->setThumImage(QImage());
        return r;
    };
    changeLanguage();
    zv::NotificationCenter::defaultCenter().addObserver(this, zv::Notification::ChangeLanguageNotification,
                                                        [this](const zv::NotificationEvent&) { changeLanguage(); });
}

ZVImportProgressControll::~ZVImportProgressControll() {
    state_->isCancel = true; // a run still going stops before its next file
}

void ZVImportProgressControll::changeLanguage() {
    titleLabel_->setText(localizedString(QStringLiteral("ImportFile")));
    cancelButton_->setTitle(localizedString(QStringLiteral("CancelBtn")));
}

void ZVImportProgressControll::runImport(const QStringList& paths, ZVImportProgressControllDelegate* delegate,
                                         QWidget* parent, const Probe& probe) {
    auto* c = new ZVImportProgressControll(parent ? parent->window() : ZVModal::defaultParent());
    c->setAttribute(Qt::WA_DeleteOnClose, false);
    c->setWindowModality(Qt::ApplicationModal);
    c->setFileArray(paths);
    c->setMDelegate(delegate);
    if (probe) {
        c->setProbe(probe);
    }
    c->exec();
    delete c;
}

void ZVImportProgressControll::showEvent(QShowEvent* event) {
    ZVModalDialog::showEvent(event);
    if (!started_) {
        started_ = true;
        // After the window is up, so an empty run still opens and closes it.
        QPointer<ZVImportProgressControll> self(this);
        zv::Dispatch::main(this, [self] {
            if (self) {
                self->loadLocalData(self->fileArray_);
            }
        });
    }
}

void ZVImportProgressControll::closeEvent(QCloseEvent* event) {
    state_->isCancel = true;
    ZVModalDialog::closeEvent(event);
}

void ZVImportProgressControll::cancelButtonClicked() {
    state_->isCancel = true;
}

void ZVImportProgressControll::closeCustomWindow() {
    done(QDialog::Accepted);
}

void ZVImportProgressControll::showProgress(const QString& path, int index, int total) {
    fileNameLabel_->setText(QFileInfo(path).fileName());
    progrossVal_ = static_cast<double>(index + 1) / total * 100;
    const QString text = QString::asprintf("%.f%%", progrossVal_);
    percentLabel_->setText(text);
    importProgress_->setValue(static_cast<int>(progrossVal_));
    emit progressShown(text);
}

void ZVImportProgressControll::loadLocalData(const QStringList& paths) {
    state_->isCancel = false;
    if (paths.isEmpty()) {
        closeCustomWindow();
        return;
    }
    // Empty the mirror first: whatever the run ends with, it never holds an earlier run's batch.
    ZVFileManager::sharedManager().saveTempLocalMaterial(localIndexOf({}));
    QPointer<ZVImportProgressControll> self(this);
    const std::shared_ptr<RunState> state = state_;
    const Probe probe = probe_;
    const int total = static_cast<int>(paths.size());
    zv::Dispatch::global([self, state, probe, paths, total] {
        // Probing and making the thumbnail of one file is mostly decoding on one core, so the
        // files are read by a few workers at once. Each worker takes the next path only while the
        // run is not cancelled, and every path taken is finished, so the files read always form a
        // prefix of the list; this thread takes their results in list order, which keeps the
        // batch, the mirror and the progress in the order the user chose.
        struct Slot {
            ZVTrackMaterialModelPtr record;
            bool ready = false;
        };
        std::vector<Slot> results(static_cast<size_t>(total));
        std::mutex lock;
        std::condition_variable arrived;
        std::atomic<int> next{0};
        int running = 0; // workers not yet finished (under `lock`)
        auto work = [&] {
            for (;;) {
                if (state->isCancel) {
                    break;
                }
                const int i = next.fetch_add(1);
                if (i >= total) {
                    break;
                }
                ZVTrackMaterialModelPtr record = probe(paths[i]);
                record->setThumImage(QImage());
                std::lock_guard<std::mutex> g(lock);
                results[static_cast<size_t>(i)] = {std::move(record), true};
                arrived.notify_all();
            }
            std::lock_guard<std::mutex> g(lock);
            --running;
            arrived.notify_all();
        };
        const int workers = std::min(importWorkerCount(), total);
        std::vector<std::thread> threads;
        running = workers;
        for (int w = 0; w < workers; ++w) {
            threads.emplace_back(work);
        }

        QStringList done;
        std::vector<ZVTrackMaterialModelPtr> batch;
        std::vector<LocalIndexElementPtr> elements;
        zv::json::Json mirror{{"data", zv::json::Json::array()}};
        QElapsedTimer sinceWrite;
        sinceWrite.start();
        for (int i = 0; i < total; ++i) {
            ZVTrackMaterialModelPtr record;
            {
                std::unique_lock<std::mutex> g(lock);
                // Once every worker has stopped, a path not read was never taken (the run was cancelled).
                arrived.wait(g, [&] { return results[static_cast<size_t>(i)].ready || running == 0; });
                if (!results[static_cast<size_t>(i)].ready) {
                    break; // cancelled before this path was taken
                }
                record = std::move(results[static_cast<size_t>(i)].record);
            }
            done.push_back(paths[i]);
            batch.push_back(record);
            elements.push_back(std::make_shared<const zv::json::Json>(localIndexElement(*record)));
            mirror["data"].push_back(*elements.back());
            // The mirror only matters after a crash: rewriting it for every one of hundreds of
            // files would cost more than the probes, so it is written at most four times a second
            // and after the last file.
            if (i + 1 == total || sinceWrite.elapsed() >= 250) {
                ZVFileManager::sharedManager().saveTempLocalMaterial(mirror);
                sinceWrite.restart();
            }
            const QString path = paths[i];
            zv::Dispatch::main([self, path, i, total] {
                if (self) {
                    self->showProgress(path, i, total);
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        // A cancelled run ends with the mirror holding its whole (shorter) batch.
        if (done.size() < total) {
            ZVFileManager::sharedManager().saveTempLocalMaterial(mirror);
        }
        zv::Dispatch::main([self, done, batch, elements] {
            if (!self) {
                return;
            }
            if (self->delegate_) {
                self->delegate_->importProgress(self, done, batch, elements);
            }
            self->closeCustomWindow();
        });
    });
}
