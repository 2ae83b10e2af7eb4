-- A recall started from a quality control is stored with type 1; a
-- consequence applied to chosen lots looks up the type coded "supplier".
INSERT INTO recall_types (id, code, name) VALUES
    (1, 'quality_control', 'Richiamo da controllo qualità'),
    (2, 'supplier', 'Richiamo su lotto del fornitore');
