#pragma once

class vGLWidget;
struct MaskEditRequest;

// Records a mask tool's request as one undo step on the canvas (the canvas services' maskEdit):
// a region painted into a form's raster mask map, or into a new form, or a wrinkle curve added
// to a form. Fills in the request's answers.
void recordMaskEdit(MaskEditRequest &request, vGLWidget *canvas);
