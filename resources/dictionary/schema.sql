-- The dictionary's tables. The program never creates them: this file makes the sample
-- dictionary at build time and the tests' temporary copies.
--
-- AUTOINCREMENT keeps a deleted key from being handed out again: the curve records of a
-- deleted image stay in Curvas and must not turn up under a new image.
CREATE TABLE Grupo (
    nro_grupo INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT,
    CONSTRAINT nombre_de_grupo_hasta_255_caracteres CHECK (length(nombre) <= 255)
);

CREATE TABLE Imagen (
    nro_imagen INTEGER PRIMARY KEY AUTOINCREMENT,
    nombre TEXT,
    icono TEXT,
    nro_grupo INTEGER,
    CONSTRAINT nombre_de_imagen_hasta_255_caracteres CHECK (length(nombre) <= 255)
);
CREATE INDEX Imagen_nro_grupo ON Imagen (nro_grupo);

CREATE TABLE Curvas (
    nro_imagen INTEGER,
    nro_curva SMALLINT CHECK (nro_curva BETWEEN -32768 AND 32767),
    X1 INTEGER,
    X2 INTEGER,
    X3 INTEGER,
    Y1 INTEGER,
    Y2 INTEGER,
    Y3 INTEGER
);
CREATE INDEX Curvas_nro_imagen ON Curvas (nro_imagen, nro_curva);
