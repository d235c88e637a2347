#pragma once
// The numbered data types of ports and parameters. The numbers travel in
// records and registries as plain integers and never change.

namespace krel {

enum DataType : int {
    DataUnknown = 0,
    DataRaster = 1,
    DataGraphic = 2,
    DataBool = 3,
    DataButton = 4,
    DataDecimal = 5,
    DataGraphAddress = 6,
    DataInteger = 7,
    DataLibraryItem = 8,
    DataOption = 9,
    DataPoint = 10,
    DataBounds = 11,
    DataRectangle = 12,
    DataColor = 13,
    DataTransform = 14,
    DataMaterial = 15,
    DataMask = 16,
    DataText = 17,
    DataCurve = 18,
    DataGradient = 19,
    DataPattern = 20,
    DataFile = 21,
    DataVariable = 22,
    DataBrush = 23,
    DataLayer = 24,
    DataMultiOption = 25,
    DataCustom = 27,
    DataMargin = 28,
    DataSize = 29,
};

} // namespace krel
