#pragma once
// Shared by the text suites that export: a 320 × 180, 10-fps MP4 of the given rows, picture only.
#include "export/ZVExportParameterData.h"
#include "export/ZVExportSuccessController.h"
#include "platform/Dispatch.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace zvtest {

// Exports `rows` (row number → clips) to `out`; true when the file was written whole.
inline bool exportSmallVideo(const ZVExportMaterialDic& rows, const QString& out, QString* writtenPath) {
    ZVExportParameterData& d = ZVExportParameterData::shareParameterData();
    d.setParameterArrayWithFormat(ZVExportFormatMP4);
    d.exportModel().setS("320x180");
    d.exportModel().setR("10");
    d.exportModel().setB("2000");
    ZVExportSuccessController run;
    run.setMaterialDic(rows);
    run.setHasVideo(true);
    run.setHasAudio(false);
    run.setIsPartExport(false);
    run.setFilePath(out);
    run.setFileName(QFileInfo(out).fileName());
    run.setDirectoryPath(QFileInfo(out).absolutePath());
    run.saveVideo();
    using State = ZVExportSuccessController::State;
    if (!zv::Dispatch::runMainLoopUntil([&] { return run.state() != State::Running; }, 60000)) {
        ADD_FAILURE() << "the export did not end";
        return false;
    }
    EXPECT_EQ(run.state(), State::Finished) << run.failureMessage().toStdString();
    *writtenPath = run.filePath();
    return run.state() == State::Finished;
}

} // namespace zvtest
