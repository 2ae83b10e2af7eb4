/*
 * Holds one SQL script that adds full-text tables beside existing tables and keeps them in step by
 * triggers. It works group by group: index tables and views first, then triggers, then a fill from
 * the rows present. The fill writes to the index tables only, so it fires none of these triggers
 * and each row is indexed once. With content='' an index keeps no copy of its text, so removing an
 * entry means inserting the 'delete' command with exactly the text indexed before. The CREATE
 * statements have no IF NOT EXISTS, so a second run on the same file fails.
 */
#pragma once

// The trigram indexes of the lists' texts that earlier versions of the
// template kept, with the views and triggers that kept them on every write,
// as those versions made them, each filled from the rows already there: run
// on a file of the current template, it gives the schema a file of those
// versions holds (the upgrade drops them all, db/migrations.hpp).
namespace quorbel::testing {

// Triggers that use column values run AFTER and take the old text from OLD; those that read a view
// must remove BEFORE the change, while the view still yields the old text. The recursive views
// triple each character, "L1" becoming "LLL111", so that a single character, too short for a
// trigram, can be looked up as "LLL". A NULL lot number yields NULL letters. Labels read "[P1]
// broken" and exist only for issues with a type, hence the WHEN guards: gaining a type only adds
// an entry, losing it only removes one. Changing a control's protocol number re-indexes the labels
// of its issues.
inline constexpr char const* kEarlierSearchIndexes = R"sql(
CREATE VIRTUAL TABLE lot_number_search USING fts5(
    number, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE VIRTUAL TABLE sale_number_search USING fts5(
    document_number, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE VIRTUAL TABLE delivery_number_search USING fts5(
    document_number, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE VIRTUAL TABLE delivery_protocol_search USING fts5(
    protocol_number, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE VIRTUAL TABLE batch_text_search USING fts5(
    batch_code, notes, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE VIRTUAL TABLE audit_record_search USING fts5(
    record_id, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE TRIGGER lots_number_search_after_insert AFTER INSERT ON lots
BEGIN
    INSERT INTO lot_number_search (rowid, number) VALUES (NEW.id, NEW.number);
END;
CREATE TRIGGER lots_number_search_after_delete AFTER DELETE ON lots
BEGIN
    INSERT INTO lot_number_search (lot_number_search, rowid, number) VALUES ('delete', OLD.id, OLD.number);
END;
CREATE TRIGGER lots_number_search_after_update AFTER UPDATE OF id, number ON lots
BEGIN
    INSERT INTO lot_number_search (lot_number_search, rowid, number) VALUES ('delete', OLD.id, OLD.number);
    INSERT INTO lot_number_search (rowid, number) VALUES (NEW.id, NEW.number);
END;
CREATE TRIGGER sales_number_search_after_insert AFTER INSERT ON sales
BEGIN
    INSERT INTO sale_number_search (rowid, document_number) VALUES (NEW.id, NEW.document_number);
END;
CREATE TRIGGER sales_number_search_after_delete AFTER DELETE ON sales
BEGIN
    INSERT INTO sale_number_search (sale_number_search, rowid, document_number)
        VALUES ('delete', OLD.id, OLD.document_number);
END;
CREATE TRIGGER sales_number_search_after_update AFTER UPDATE OF id, document_number ON sales
BEGIN
    INSERT INTO sale_number_search (sale_number_search, rowid, document_number)
        VALUES ('delete', OLD.id, OLD.document_number);
    INSERT INTO sale_number_search (rowid, document_number) VALUES (NEW.id, NEW.document_number);
END;
CREATE TRIGGER delivery_documents_number_search_after_insert AFTER INSERT ON delivery_documents
BEGIN
    INSERT INTO delivery_number_search (rowid, document_number) VALUES (NEW.id, NEW.document_number);
END;
CREATE TRIGGER delivery_documents_number_search_after_delete AFTER DELETE ON delivery_documents
BEGIN
    INSERT INTO delivery_number_search (delivery_number_search, rowid, document_number)
        VALUES ('delete', OLD.id, OLD.document_number);
END;
CREATE TRIGGER delivery_documents_number_search_after_update AFTER UPDATE OF id, document_number
    ON delivery_documents
BEGIN
    INSERT INTO delivery_number_search (delivery_number_search, rowid, document_number)
        VALUES ('delete', OLD.id, OLD.document_number);
    INSERT INTO delivery_number_search (rowid, document_number) VALUES (NEW.id, NEW.document_number);
END;
CREATE TRIGGER delivery_controls_protocol_search_after_insert AFTER INSERT ON delivery_controls
BEGIN
    INSERT INTO delivery_protocol_search (rowid, protocol_number) VALUES (NEW.id, NEW.protocol_number);
END;
CREATE TRIGGER delivery_controls_protocol_search_after_delete AFTER DELETE ON delivery_controls
BEGIN
    INSERT INTO delivery_protocol_search (delivery_protocol_search, rowid, protocol_number)
        VALUES ('delete', OLD.id, OLD.protocol_number);
END;
CREATE TRIGGER delivery_controls_protocol_search_after_update AFTER UPDATE OF id, protocol_number
    ON delivery_controls
BEGIN
    INSERT INTO delivery_protocol_search (delivery_protocol_search, rowid, protocol_number)
        VALUES ('delete', OLD.id, OLD.protocol_number);
    INSERT INTO delivery_protocol_search (rowid, protocol_number) VALUES (NEW.id, NEW.protocol_number);
END;
CREATE TRIGGER production_batches_text_search_after_insert AFTER INSERT ON production_batches
BEGIN
    INSERT INTO batch_text_search (rowid, batch_code, notes) VALUES (NEW.id, NEW.batch_code, NEW.notes);
END;
CREATE TRIGGER production_batches_text_search_after_delete AFTER DELETE ON production_batches
BEGIN
    INSERT INTO batch_text_search (batch_text_search, rowid, batch_code, notes)
        VALUES ('delete', OLD.id, OLD.batch_code, OLD.notes);
END;
CREATE TRIGGER production_batches_text_search_after_update AFTER UPDATE OF id, batch_code, notes
    ON production_batches
BEGIN
    INSERT INTO batch_text_search (batch_text_search, rowid, batch_code, notes)
        VALUES ('delete', OLD.id, OLD.batch_code, OLD.notes);
    INSERT INTO batch_text_search (rowid, batch_code, notes) VALUES (NEW.id, NEW.batch_code, NEW.notes);
END;
CREATE TRIGGER audit_logs_record_search_after_insert AFTER INSERT ON audit_logs
BEGIN
    INSERT INTO audit_record_search (rowid, record_id) VALUES (NEW.id, NEW.record_id);
END;
CREATE TRIGGER audit_logs_record_search_after_delete AFTER DELETE ON audit_logs
BEGIN
    INSERT INTO audit_record_search (audit_record_search, rowid, record_id) VALUES ('delete', OLD.id, OLD.record_id);
END;
CREATE TRIGGER audit_logs_record_search_after_update AFTER UPDATE OF id, record_id ON audit_logs
BEGIN
    INSERT INTO audit_record_search (audit_record_search, rowid, record_id) VALUES ('delete', OLD.id, OLD.record_id);
    INSERT INTO audit_record_search (rowid, record_id) VALUES (NEW.id, NEW.record_id);
END;
INSERT INTO lot_number_search (rowid, number) SELECT id, number FROM lots;
INSERT INTO sale_number_search (rowid, document_number) SELECT id, document_number FROM sales;
INSERT INTO delivery_number_search (rowid, document_number) SELECT id, document_number FROM delivery_documents;
INSERT INTO delivery_protocol_search (rowid, protocol_number) SELECT id, protocol_number FROM delivery_controls;
INSERT INTO batch_text_search (rowid, batch_code, notes) SELECT id, batch_code, notes FROM production_batches;
INSERT INTO audit_record_search (rowid, record_id) SELECT id, record_id FROM audit_logs;
CREATE VIRTUAL TABLE lot_number_letters USING fts5(
    letters, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE VIEW lot_number_tripled AS
SELECT l.id,
       (WITH RECURSIVE tripled(rest, letters) AS (
            SELECT l.number, ''
            UNION ALL
            SELECT substr(rest, 2), letters || substr(rest, 1, 1) || substr(rest, 1, 1) || substr(rest, 1, 1)
            FROM tripled WHERE rest <> '')
        SELECT letters FROM tripled WHERE rest = '') AS letters
FROM lots l;
CREATE TRIGGER lots_number_letters_after_insert AFTER INSERT ON lots
BEGIN
    INSERT INTO lot_number_letters (rowid, letters) SELECT id, letters FROM lot_number_tripled WHERE id = NEW.id;
END;
CREATE TRIGGER lots_number_letters_before_delete BEFORE DELETE ON lots
BEGIN
    INSERT INTO lot_number_letters (lot_number_letters, rowid, letters)
        SELECT 'delete', id, letters FROM lot_number_tripled WHERE id = OLD.id;
END;
CREATE TRIGGER lots_number_letters_before_update BEFORE UPDATE OF id, number ON lots
BEGIN
    INSERT INTO lot_number_letters (lot_number_letters, rowid, letters)
        SELECT 'delete', id, letters FROM lot_number_tripled WHERE id = OLD.id;
END;
CREATE TRIGGER lots_number_letters_after_update AFTER UPDATE OF id, number ON lots
BEGIN
    INSERT INTO lot_number_letters (rowid, letters) SELECT id, letters FROM lot_number_tripled WHERE id = NEW.id;
END;
INSERT INTO lot_number_letters (rowid, letters) SELECT id, letters FROM lot_number_tripled;
CREATE VIRTUAL TABLE non_conformity_label_search USING fts5(
    label, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE VIRTUAL TABLE non_conformity_label_letters USING fts5(
    letters, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE VIEW non_conformity_labels AS
SELECT labelled.id, labelled.label,
       (WITH RECURSIVE tripled(rest, letters) AS (
            SELECT labelled.label, ''
            UNION ALL
            SELECT substr(rest, 2), letters || substr(rest, 1, 1) || substr(rest, 1, 1) || substr(rest, 1, 1)
            FROM tripled WHERE rest <> '')
        SELECT letters FROM tripled WHERE rest = '') AS letters,
       labelled.delivery_control_id
FROM (SELECT dci.id, dci.delivery_control_id,
             '[' || COALESCE(dc.protocol_number, '') || '] ' || COALESCE(dci.description, '') AS label
      FROM delivery_control_issues dci INNER JOIN delivery_controls dc ON dc.id = dci.delivery_control_id
      WHERE dci.issue_type_id IS NOT NULL) AS labelled;
CREATE TRIGGER non_conformity_search_after_insert AFTER INSERT ON delivery_control_issues
    WHEN NEW.issue_type_id IS NOT NULL
BEGIN
    INSERT INTO non_conformity_label_search (rowid, label) SELECT id, label FROM non_conformity_labels
        WHERE id = NEW.id;
    INSERT INTO non_conformity_label_letters (rowid, letters) SELECT id, letters FROM non_conformity_labels
        WHERE id = NEW.id;
END;
CREATE TRIGGER non_conformity_search_before_delete BEFORE DELETE ON delivery_control_issues
    WHEN OLD.issue_type_id IS NOT NULL
BEGIN
    INSERT INTO non_conformity_label_search (non_conformity_label_search, rowid, label)
        SELECT 'delete', id, label FROM non_conformity_labels WHERE id = OLD.id;
    INSERT INTO non_conformity_label_letters (non_conformity_label_letters, rowid, letters)
        SELECT 'delete', id, letters FROM non_conformity_labels WHERE id = OLD.id;
END;
CREATE TRIGGER non_conformity_search_before_update
    BEFORE UPDATE OF id, delivery_control_id, issue_type_id, description ON delivery_control_issues
    WHEN OLD.issue_type_id IS NOT NULL
BEGIN
    INSERT INTO non_conformity_label_search (non_conformity_label_search, rowid, label)
        SELECT 'delete', id, label FROM non_conformity_labels WHERE id = OLD.id;
    INSERT INTO non_conformity_label_letters (non_conformity_label_letters, rowid, letters)
        SELECT 'delete', id, letters FROM non_conformity_labels WHERE id = OLD.id;
END;
CREATE TRIGGER non_conformity_search_after_update
    AFTER UPDATE OF id, delivery_control_id, issue_type_id, description ON delivery_control_issues
    WHEN NEW.issue_type_id IS NOT NULL
BEGIN
    INSERT INTO non_conformity_label_search (rowid, label) SELECT id, label FROM non_conformity_labels
        WHERE id = NEW.id;
    INSERT INTO non_conformity_label_letters (rowid, letters) SELECT id, letters FROM non_conformity_labels
        WHERE id = NEW.id;
END;
CREATE TRIGGER non_conformity_search_before_protocol_update BEFORE UPDATE OF id, protocol_number
    ON delivery_controls
BEGIN
    INSERT INTO non_conformity_label_search (non_conformity_label_search, rowid, label)
        SELECT 'delete', id, label FROM non_conformity_labels WHERE delivery_control_id = OLD.id;
    INSERT INTO non_conformity_label_letters (non_conformity_label_letters, rowid, letters)
        SELECT 'delete', id, letters FROM non_conformity_labels WHERE delivery_control_id = OLD.id;
END;
CREATE TRIGGER non_conformity_search_after_protocol_update AFTER UPDATE OF id, protocol_number
    ON delivery_controls
BEGIN
    INSERT INTO non_conformity_label_search (rowid, label) SELECT id, label FROM non_conformity_labels
        WHERE delivery_control_id = NEW.id;
    INSERT INTO non_conformity_label_letters (rowid, letters) SELECT id, letters FROM non_conformity_labels
        WHERE delivery_control_id = NEW.id;
END;
INSERT INTO non_conformity_label_search (rowid, label) SELECT id, label FROM non_conformity_labels;
INSERT INTO non_conformity_label_letters (rowid, letters) SELECT id, letters FROM non_conformity_labels;
CREATE VIRTUAL TABLE quality_control_text_search USING fts5(
    protocol_number, notes, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE VIRTUAL TABLE rejected_lot_text_search USING fts5(
    protocol_number, delivery_document_number, supplier_lot_number, supplier_food_barcode, supplier_food_name,
    description, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE TRIGGER quality_controls_text_search_after_insert AFTER INSERT ON quality_controls
BEGIN
    INSERT INTO quality_control_text_search (rowid, protocol_number, notes)
        VALUES (NEW.id, NEW.protocol_number, NEW.notes);
END;
CREATE TRIGGER quality_controls_text_search_after_delete AFTER DELETE ON quality_controls
BEGIN
    INSERT INTO quality_control_text_search (quality_control_text_search, rowid, protocol_number, notes)
        VALUES ('delete', OLD.id, OLD.protocol_number, OLD.notes);
END;
CREATE TRIGGER quality_controls_text_search_after_update AFTER UPDATE OF id, protocol_number, notes
    ON quality_controls
BEGIN
    INSERT INTO quality_control_text_search (quality_control_text_search, rowid, protocol_number, notes)
        VALUES ('delete', OLD.id, OLD.protocol_number, OLD.notes);
    INSERT INTO quality_control_text_search (rowid, protocol_number, notes)
        VALUES (NEW.id, NEW.protocol_number, NEW.notes);
END;
CREATE TRIGGER lots_rejected_text_search_after_insert AFTER INSERT ON lots_rejected
BEGIN
    INSERT INTO rejected_lot_text_search (rowid, protocol_number, delivery_document_number, supplier_lot_number,
                                          supplier_food_barcode, supplier_food_name, description)
        VALUES (NEW.id, NEW.protocol_number, NEW.delivery_document_number, NEW.supplier_lot_number,
                NEW.supplier_food_barcode, NEW.supplier_food_name, NEW.description);
END;
CREATE TRIGGER lots_rejected_text_search_after_delete AFTER DELETE ON lots_rejected
BEGIN
    INSERT INTO rejected_lot_text_search (rejected_lot_text_search, rowid, protocol_number, delivery_document_number,
                                          supplier_lot_number, supplier_food_barcode, supplier_food_name, description)
        VALUES ('delete', OLD.id, OLD.protocol_number, OLD.delivery_document_number, OLD.supplier_lot_number,
                OLD.supplier_food_barcode, OLD.supplier_food_name, OLD.description);
END;
CREATE TRIGGER lots_rejected_text_search_after_update AFTER UPDATE OF id, protocol_number, delivery_document_number,
    supplier_lot_number, supplier_food_barcode, supplier_food_name, description ON lots_rejected
BEGIN
    INSERT INTO rejected_lot_text_search (rejected_lot_text_search, rowid, protocol_number, delivery_document_number,
                                          supplier_lot_number, supplier_food_barcode, supplier_food_name, description)
        VALUES ('delete', OLD.id, OLD.protocol_number, OLD.delivery_document_number, OLD.supplier_lot_number,
                OLD.supplier_food_barcode, OLD.supplier_food_name, OLD.description);
    INSERT INTO rejected_lot_text_search (rowid, protocol_number, delivery_document_number, supplier_lot_number,
                                          supplier_food_barcode, supplier_food_name, description)
        VALUES (NEW.id, NEW.protocol_number, NEW.delivery_document_number, NEW.supplier_lot_number,
                NEW.supplier_food_barcode, NEW.supplier_food_name, NEW.description);
END;
INSERT INTO quality_control_text_search (rowid, protocol_number, notes)
    SELECT id, protocol_number, notes FROM quality_controls;
INSERT INTO rejected_lot_text_search (rowid, protocol_number, delivery_document_number, supplier_lot_number,
                                      supplier_food_barcode, supplier_food_name, description)
    SELECT id, protocol_number, delivery_document_number, supplier_lot_number, supplier_food_barcode,
           supplier_food_name, description FROM lots_rejected;
CREATE VIRTUAL TABLE document_text_search USING fts5(
    title, description, file_name, file_path, issuer_name, content='', detail=none, columnsize=0,
    tokenize='trigram case_sensitive 0');
CREATE VIRTUAL TABLE temperature_note_search USING fts5(
    notes, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE TRIGGER documents_text_search_after_insert AFTER INSERT ON documents
BEGIN
    INSERT INTO document_text_search (rowid, title, description, file_name, file_path, issuer_name)
        VALUES (NEW.id, NEW.title, NEW.description, NEW.file_name, NEW.file_path, NEW.issuer_name);
END;
CREATE TRIGGER documents_text_search_after_delete AFTER DELETE ON documents
BEGIN
    INSERT INTO document_text_search (document_text_search, rowid, title, description, file_name, file_path,
                                      issuer_name)
        VALUES ('delete', OLD.id, OLD.title, OLD.description, OLD.file_name, OLD.file_path, OLD.issuer_name);
END;
CREATE TRIGGER documents_text_search_after_update AFTER UPDATE OF id, title, description, file_name, file_path,
    issuer_name ON documents
BEGIN
    INSERT INTO document_text_search (document_text_search, rowid, title, description, file_name, file_path,
                                      issuer_name)
        VALUES ('delete', OLD.id, OLD.title, OLD.description, OLD.file_name, OLD.file_path, OLD.issuer_name);
    INSERT INTO document_text_search (rowid, title, description, file_name, file_path, issuer_name)
        VALUES (NEW.id, NEW.title, NEW.description, NEW.file_name, NEW.file_path, NEW.issuer_name);
END;
CREATE TRIGGER temperature_logs_note_search_after_insert AFTER INSERT ON temperature_logs
BEGIN
    INSERT INTO temperature_note_search (rowid, notes) VALUES (NEW.id, NEW.notes);
END;
CREATE TRIGGER temperature_logs_note_search_after_delete AFTER DELETE ON temperature_logs
BEGIN
    INSERT INTO temperature_note_search (temperature_note_search, rowid, notes) VALUES ('delete', OLD.id, OLD.notes);
END;
CREATE TRIGGER temperature_logs_note_search_after_update AFTER UPDATE OF id, notes ON temperature_logs
BEGIN
    INSERT INTO temperature_note_search (temperature_note_search, rowid, notes) VALUES ('delete', OLD.id, OLD.notes);
    INSERT INTO temperature_note_search (rowid, notes) VALUES (NEW.id, NEW.notes);
END;
INSERT INTO document_text_search (rowid, title, description, file_name, file_path, issuer_name)
    SELECT id, title, description, file_name, file_path, issuer_name FROM documents;
INSERT INTO temperature_note_search (rowid, notes) SELECT id, notes FROM temperature_logs;
CREATE VIRTUAL TABLE food_text_search USING fts5(
    name, gtin, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');
CREATE TRIGGER foods_text_search_after_insert AFTER INSERT ON foods
BEGIN
    INSERT INTO food_text_search (rowid, name, gtin) VALUES (NEW.id, NEW.name, NEW.gtin);
END;
CREATE TRIGGER foods_text_search_after_delete AFTER DELETE ON foods
BEGIN
    INSERT INTO food_text_search (food_text_search, rowid, name, gtin) VALUES ('delete', OLD.id, OLD.name, OLD.gtin);
END;
CREATE TRIGGER foods_text_search_after_update AFTER UPDATE OF id, name, gtin ON foods
BEGIN
    INSERT INTO food_text_search (food_text_search, rowid, name, gtin) VALUES ('delete', OLD.id, OLD.name, OLD.gtin);
    INSERT INTO food_text_search (rowid, name, gtin) VALUES (NEW.id, NEW.name, NEW.gtin);
END;
INSERT INTO food_text_search (rowid, name, gtin) SELECT id, name, gtin FROM foods;
)sql";

} // namespace quorbel::testing
