/*
 * Finds the model row whose name equals the given display name exactly, case included.
 */
#include "NorvikModels.h"

const NorvikModel* ModelByName(const QString& name) {
    for (const NorvikModel& model : NorvikModels)
        if (name == QLatin1String(model.Name)) return &model;
    return nullptr;
}
