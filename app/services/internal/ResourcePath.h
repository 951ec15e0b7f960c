#pragma once

class QString;

// The path of the file `name` in <exeFolder>/../Resources/Resource: the work of
// apptools::GetResourcePath for an explicit executable folder.
QString ResourcePathBeside(const QString& exeFolder, const QString& name);
